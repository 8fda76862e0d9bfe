package dev.corvanel.maven;

import java.io.File;
import java.util.List;
import org.apache.maven.plugin.AbstractMojo;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Parameter;

/**
 * What every goal shares: finding the packer, checking its version, running
 * one of its commands with the Maven log as its output, and skipping.
 * A goal names the packer command and builds its arguments.
 */
public abstract class AbstractPackerMojo extends AbstractMojo {
    /** The packer: a path, or a name looked up on the PATH. */
    @Parameter(property = "corvanel.executable", defaultValue = "corvanel")
    String executable;

    /** Do nothing. */
    @Parameter(property = "corvanel.skip", defaultValue = "false")
    boolean skip;

    @Parameter(defaultValue = "${project.basedir}", readonly = true)
    File basedir;

    /** The packer command this goal runs, e.g. "wrap". */
    protected abstract String command();

    /** The arguments after the command; checked before the packer runs. */
    protected abstract List<String> arguments() throws MojoExecutionException, MojoFailureException;

    /** Adds --NAME=VALUE when the value is set; a file as its absolute path. */
    static void addOption(List<String> arguments, String name, Object value) {
        if (value == null) return;
        String text = value instanceof File ? ((File) value).getAbsolutePath() : value.toString();
        arguments.add("--" + name + "=" + text);
    }

    /** Makes the folder {@code file} is to be written in. */
    static void makeParentFolder(File file) throws MojoFailureException {
        File parent = file.getParentFile();
        if (parent != null && !parent.isDirectory() && !parent.mkdirs() && !parent.isDirectory()) {
            throw new MojoFailureException("Cannot make the folder " + parent);
        }
    }

    /** Fails unless the packer, having succeeded, wrote {@code file}; then logs it. */
    protected void requireWritten(File file, String done) throws MojoFailureException {
        if (!file.isFile()) {
            throw new MojoFailureException("corvanel " + command() + " reported success but wrote no " + file);
        }
        getLog().info(done + " " + file);
    }

    /** Called after the packer has succeeded. */
    protected void succeeded() throws MojoExecutionException, MojoFailureException {}

    @Override
    public final void execute() throws MojoExecutionException, MojoFailureException {
        if (skip) {
            getLog().info("Skipping corvanel " + command());
            return;
        }
        List<String> arguments = arguments();
        arguments.add(0, command());
        Packer packer = new Packer(executable, basedir, getLog());
        PackerVersion version = packer.requireVersion(PackerVersion.builtFor());
        getLog().debug("Packer: corvanel " + version);
        packer.run(arguments);
        succeeded();
    }
}
