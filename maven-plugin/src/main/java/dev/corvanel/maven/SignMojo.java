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
 * Signs a launcher file with {@code corvanel sign}. The key's password is read
 * by the packer from {@code passFile} or from the CORVANEL_SIGN_PASSWORD
 * environment variable, which the packer inherits: it is never a parameter,
 * so it reaches no command line and no log.
 */
@Mojo(name = "sign", defaultPhase = LifecyclePhase.PACKAGE, threadSafe = true)
public class SignMojo extends AbstractPackerMojo {
    @Parameter(defaultValue = "${project}", readonly = true, required = true)
    MavenProject project;

    /** The launcher file; by default the wrap goal's: the main artifact's name with .exe, beside it. */
    @Parameter
    File file;

    /** Write the signed file here; by default the file is signed in place. */
    @Parameter
    File out;

    /** The signing certificate, PEM or DER, with its chain. */
    @Parameter
    File cert;

    /** The certificate's private key. */
    @Parameter
    File key;

    /** A PKCS#12 bundle of certificate and key, instead of cert and key. */
    @Parameter
    File pkcs12;

    /** A file holding the key's password on one line; else CORVANEL_SIGN_PASSWORD, if set. */
    @Parameter
    File passFile;

    /** The signed program's description. */
    @Parameter
    String description;

    /** A web page about the program. */
    @Parameter
    String url;

    /** An RFC 3161 time-stamp server. */
    @Parameter
    String timestamp;

    /** The digest: sha256 (the packer's default), sha384 or sha512. */
    @Parameter
    String hash;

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
        addOption(arguments, "cert", cert);
        addOption(arguments, "key", key);
        addOption(arguments, "pkcs12", pkcs12);
        addOption(arguments, "pass-file", passFile);
        addOption(arguments, "description", description);
        addOption(arguments, "url", url);
        addOption(arguments, "timestamp", timestamp);
        addOption(arguments, "hash", hash);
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
