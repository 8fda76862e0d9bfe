package dev.corvanel.maven;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Component;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.project.MavenProject;
import org.apache.maven.project.MavenProjectHelper;

/** Writes a Windows Installer package with {@code corvanel msi}, signed with {@code sign}. */
@Mojo(name = "msi", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class MsiMojo extends AbstractSigningMojo {
    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    MavenProject project;

    @Component
    MavenProjectHelper projectHelper;

    /** The TOML file with an [msi] table (its paths are relative to it). */
    @Parameter(required = true)
    File config;

    /** The package to write; by default the packer's: the launcher's name with .msi. */
    @Parameter
    File out;

    /** x86 (the packer's default) or x64: which Program Files the package installs to. */
    @Parameter
    String arch;

    /** A launcher file packed earlier, instead of the config's msi.exe. */
    @Parameter
    File exe;

    /** The bundled runtime folder, instead of the config's msi.runtime_dir. */
    @Parameter
    File runtimeDir;

    /** A folder for the package's winget manifests, from the config's [msi.winget] table. */
    @Parameter
    File winget;

    /** Attach the package to the project as an artifact of type msi; needs out. */
    @Parameter(defaultValue = "false")
    boolean attach;

    /** Sign the package, with the signing parameters (as for the sign goal). */
    @Parameter(defaultValue = "false")
    boolean sign;

    private File outFile;

    @Override
    protected String command() {
        return "msi";
    }

    @Override
    protected List<String> arguments() throws MojoFailureException {
        if (config == null || !config.isFile()) {
            throw new MojoFailureException("No installer config: " + (config == null ? "set <config>, a TOML file"
                    + " with an [msi] table" : config + " is not a file"));
        }
        if (attach && out == null) {
            throw new MojoFailureException("<attach> needs <out>, the package to attach");
        }
        outFile = out == null ? null : out.getAbsoluteFile();

        List<String> arguments = new ArrayList<>();
        // The --name=value form, so that a value starting with '-' stays a value.
        addOption(arguments, "out", outFile);
        addOption(arguments, "arch", arch);
        addOption(arguments, "exe", exe);
        addOption(arguments, "runtime-dir", runtimeDir);
        addOption(arguments, "winget", winget == null ? null : winget.getAbsoluteFile());
        if (sign) {
            arguments.add("--sign");
            addSigningOptions(arguments);
        } else if (anySigningParameter()) {
            throw new MojoFailureException("The signing parameters need <sign>true</sign>");
        }
        arguments.add("--");
        arguments.add(config.getAbsolutePath());
        if (outFile != null) makeParentFolder(outFile);
        return arguments;
    }

    @Override
    protected void succeeded() throws MojoFailureException {
        if (outFile == null) return;
        requireWritten(outFile, "Wrote");
        if (!attach) return;
        if (project == null || projectHelper == null) {
            throw new MojoFailureException("<attach> needs a Maven project");
        }
        projectHelper.attachArtifact(project, "msi", outFile);
    }
}
