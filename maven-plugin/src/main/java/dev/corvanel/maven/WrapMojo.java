package dev.corvanel.maven;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Component;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.project.MavenProject;
import org.apache.maven.project.MavenProjectHelper;

/** Writes a Windows launcher file for the project's JAR with {@code corvanel wrap}. */
@Mojo(name = "wrap", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class WrapMojo extends AbstractPackerMojo {
    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    MavenProject project;

    @Component
    MavenProjectHelper projectHelper;

    /** The application's JAR; by default the project's main artifact. */
    @Parameter
    File jar;

    /** The launcher file to write; by default the JAR's name with .exe, beside it. */
    @Parameter
    File out;

    /** A TOML file of packer settings (its paths are relative to it). */
    @Parameter
    File config;

    /** Packer keys and values, given as --set KEY=VALUE in key order; they override the config file. */
    @Parameter
    Map<String, String> settings;

    /** Attach the launcher file to the project as an artifact of type exe. */
    @Parameter(defaultValue = "false")
    boolean attach;

    private File outFile;

    @Override
    protected String command() {
        return "wrap";
    }

    @Override
    protected List<String> arguments() throws MojoFailureException {
        File jarFile = jar != null ? jar : project == null ? null : project.getArtifact().getFile();
        if (jarFile == null || !jarFile.isFile()) {
            throw new MojoFailureException(jarFile == null
                    ? "No JAR to wrap: the project's main artifact has no file yet (run the goal after the"
                            + " package phase's jar, or set <jar>)"
                    : "No JAR to wrap: " + jarFile + " is not a file");
        }
        jarFile = jarFile.getAbsoluteFile();
        outFile = (out != null ? out : exeBeside(jarFile)).getAbsoluteFile();
        if (outFile.equals(jarFile)) {
            throw new MojoFailureException("<out> is the JAR itself: " + jarFile);
        }

        List<String> arguments = new ArrayList<>();
        // The --name=value form, so that a value starting with '-' stays a value.
        arguments.add("--jar=" + jarFile);
        arguments.add("--out=" + outFile);
        if (settings != null) {
            for (Map.Entry<String, String> setting : new TreeMap<>(settings).entrySet()) {
                String key = setting.getKey();
                if (key.isEmpty() || key.contains("=")) {
                    throw new MojoFailureException("Bad settings key \"" + key + "\": a packer key has no '='");
                }
                String value = setting.getValue() == null ? "" : setting.getValue();
                arguments.add("--set=" + key + "=" + value);
            }
        }
        if (config != null) {
            arguments.add("--");
            arguments.add(config.getAbsolutePath());
        }
        makeParentFolder(outFile);
        return arguments;
    }

    @Override
    protected void succeeded() throws MojoFailureException {
        requireWritten(outFile, "Wrote");
        if (!attach) return;
        if (project == null || projectHelper == null) {
            throw new MojoFailureException("<attach> needs a Maven project");
        }
        projectHelper.attachArtifact(project, "exe", outFile);
    }

    static File exeBeside(File jarFile) {
        String name = jarFile.getName();
        String base = name.toLowerCase(java.util.Locale.ROOT).endsWith(".jar")
                ? name.substring(0, name.length() - 4)
                : name;
        return new File(jarFile.getParentFile(), base + ".exe");
    }
}
