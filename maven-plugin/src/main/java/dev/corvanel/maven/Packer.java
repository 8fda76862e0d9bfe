package dev.corvanel.maven;

import java.io.BufferedReader;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.function.Consumer;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugin.logging.Log;

/**
 * Runs the packer: its standard output goes to the Maven log as info, its
 * error output as warnings, and a failure becomes a build failure carrying
 * what the packer wrote to its error output.
 */
final class Packer {
    private final String executable;
    private final File workingDirectory;
    private final Log log;

    Packer(String executable, File workingDirectory, Log log) {
        this.executable = executable;
        this.workingDirectory = workingDirectory;
        this.log = log;
    }

    /** Fails unless {@code --version} names a packer at least {@code needed}. */
    PackerVersion requireVersion(PackerVersion needed) throws MojoExecutionException, MojoFailureException {
        Outcome outcome = start(Collections.singletonList("--version"), line -> {}, line -> {});
        if (outcome.status != 0) {
            throw new MojoFailureException(executable + " --version failed with exit status " + outcome.status
                    + outcome.errorText());
        }
        String first = outcome.output.isEmpty() ? "" : outcome.output.get(0);
        PackerVersion found = PackerVersion.fromFirstLine(first);
        if (found == null) {
            throw new MojoFailureException(executable + " does not look like the corvanel packer: its --version"
                    + " printed \"" + first + "\" where \"corvanel <version>\" was expected");
        }
        if (found.compareTo(needed) < 0) {
            throw new MojoFailureException(executable + " is corvanel " + found + "; this plugin needs corvanel "
                    + needed + " or later");
        }
        return found;
    }

    /** Runs the packer with {@code arguments}; fails when its exit status is not 0. */
    void run(List<String> arguments) throws MojoExecutionException, MojoFailureException {
        Outcome outcome = start(arguments, log::info, log::warn);
        if (outcome.status != 0) {
            throw new MojoFailureException("corvanel " + arguments.get(0) + " failed with exit status "
                    + outcome.status + outcome.errorText());
        }
    }

    private static final class Outcome {
        int status;
        final List<String> output = new ArrayList<>();
        final List<String> errors = Collections.synchronizedList(new ArrayList<>());

        String errorText() {
            synchronized (errors) {
                return errors.isEmpty() ? "" : ": " + String.join(System.lineSeparator(), errors);
            }
        }
    }

    private Outcome start(List<String> arguments, Consumer<String> onOutput, Consumer<String> onError)
            throws MojoExecutionException {
        List<String> command = new ArrayList<>();
        command.add(executable);
        command.addAll(arguments);
        if (log.isDebugEnabled()) log.debug("Running " + command);
        ProcessBuilder builder = new ProcessBuilder(command);
        if (workingDirectory != null) builder.directory(workingDirectory);
        Process process;
        try {
            process = builder.start();
        } catch (IOException failure) {
            throw new MojoExecutionException("Cannot run the corvanel packer \"" + executable + "\" (put corvanel"
                    + " on the PATH, or set <executable> or -Dcorvanel.executable): " + failure.getMessage(), failure);
        }
        Outcome outcome = new Outcome();
        try {
            process.getOutputStream().close();
            Thread errorReader = new Thread(() -> readLines(process.getErrorStream(), line -> {
                outcome.errors.add(line);
                onError.accept(line);
            }), "corvanel-stderr");
            errorReader.setDaemon(true);
            errorReader.start();
            readLines(process.getInputStream(), line -> {
                outcome.output.add(line);
                onOutput.accept(line);
            });
            outcome.status = process.waitFor();
            errorReader.join();
            return outcome;
        } catch (IOException failure) {
            process.destroy();
            throw new MojoExecutionException("Lost the output of " + executable + ": " + failure.getMessage(), failure);
        } catch (InterruptedException interrupted) {
            process.destroy();
            Thread.currentThread().interrupt();
            throw new MojoExecutionException("Interrupted while " + executable + " ran", interrupted);
        }
    }

    private static void readLines(InputStream stream, Consumer<String> sink) {
        try (BufferedReader reader = new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8))) {
            for (String line = reader.readLine(); line != null; line = reader.readLine()) sink.accept(line);
        } catch (IOException ignored) {
            // The stream ends with the process; what was read is already passed on.
        }
    }
}
