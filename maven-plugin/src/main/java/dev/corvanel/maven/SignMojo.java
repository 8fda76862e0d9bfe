package dev.corvanel.maven;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.LifecyclePhase;
import org.apache.maven.plugins.annotations.Mojo;
import org.apache.maven.plugins.annotations.Parameter;
import org.apache.maven.project.MavenProject;

/**
 * Signs a launcher file with {@code corvanel sign}: with a key file, a key on
 * a token, an outside signer or a saved signature (see AbstractSigningMojo).
 */
@Mojo(name = "sign", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class SignMojo extends AbstractSigningMojo {
    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    MavenProject project;

    /** The launcher file; by default the wrap goal's: the main artifact's name with .exe, beside it. */
    @Parameter
    File file;

    /** Write the signed file here; by default the file is signed in place. */
    @Parameter
    File out;

    private File signed;

    @Override
    protected String command() {
        return "sign";
    }

    @Override
    protected List<String> arguments() throws MojoFailureException {
        File input = file;
        if (input == null) {
            File jar = project == null ? null : project.getArtifact().getFile();
            if (jar == null) {
                throw new MojoFailureException("No file to sign: the project's main artifact has no file yet (run"
                        + " the goal after wrap, or set <file>)");
            }
            input = WrapMojo.exeBeside(jar);
        }
        if (!input.isFile()) throw new MojoFailureException("No file to sign: " + input + " is not a file");
        input = input.getAbsoluteFile();
        signed = out != null ? out.getAbsoluteFile() : input;

        List<String> arguments = new ArrayList<>();
        // The --name=value form, so that a value starting with '-' stays a value.
        if (out != null) arguments.add("--out=" + signed);
        addSigningOptions(arguments);
        arguments.add("--");
        arguments.add(input.getPath());
        makeParentFolder(signed);
        return arguments;
    }

    @Override
    protected void succeeded() throws MojoFailureException {
        requireWritten(signed, "Signed");
    }
}
