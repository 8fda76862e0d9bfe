package dev.corvanel.maven;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import java.util.jar.Manifest;
import org.apache.maven.plugin.testing.MojoRule;
import org.apache.maven.project.MavenProject;
import org.junit.rules.TemporaryFolder;

/** The real packer under test, small JARs, and stand-in packers made of shell scripts. */
final class Fixtures {
    private Fixtures() {}

    /** The packer the build names with -Dcorvanel.test.packer. */
    static String packer() {
        String path = System.getProperty("corvanel.test.packer", "corvanel");
        return new File(path).isFile() ? new File(path).getAbsolutePath() : path;
    }

    /**
     * A JAR with a manifest naming a main class, that class (its header only: the
     * packer checks that the class is there and which Java version it needs) and
     * one more entry.
     */
    static File writeJar(File file) throws IOException {
        file.getParentFile().mkdirs();
        Manifest manifest = new Manifest();
        manifest.getMainAttributes().put(Attributes.Name.MANIFEST_VERSION, "1.0");
        manifest.getMainAttributes().put(Attributes.Name.MAIN_CLASS, "app.Main");
        try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(file.toPath()), manifest)) {
            out.putNextEntry(new JarEntry("app/Main.class"));
            // Magic, minor version 0, major version 52 (Java 8).
            out.write(new byte[] {(byte) 0xCA, (byte) 0xFE, (byte) 0xBA, (byte) 0xBE, 0, 0, 0, 52});
            out.closeEntry();
            out.putNextEntry(new JarEntry("app/data.txt"));
            out.write("some data\n".getBytes(StandardCharsets.UTF_8));
            out.closeEntry();
        }
        return file;
    }

    /** Copies a test project from src/test/resources/unit/NAME into {@code into}. */
    static File copyProject(String name, File into) throws IOException {
        File from = new File("src/test/resources/unit", name);
        for (File file : from.listFiles()) {
            Files.copy(file.toPath(), new File(into, file.getName()).toPath(), StandardCopyOption.REPLACE_EXISTING);
        }
        return into;
    }

    /** A copy of test project NAME in a new folder of {@code temp}, its main artifact target/app-1.0.jar built. */
    static MavenProject project(MojoRule rule, TemporaryFolder temp, String name) throws Exception {
        File basedir = copyProject(name, temp.newFolder());
        MavenProject project = rule.readMavenProject(basedir);
        project.getArtifact().setFile(writeJar(new File(basedir, "target/app-1.0.jar")));
        return project;
    }

    /** The goal's mojo as the project's POM configures it, running {@code executable} as the packer. */
    static <T extends AbstractPackerMojo> T mojo(MojoRule rule, MavenProject project, String goal, String executable)
            throws Exception {
        @SuppressWarnings("unchecked")
        T mojo = (T) rule.lookupConfiguredMojo(project, goal);
        rule.setVariableValueToObject(mojo, "executable", executable);
        return mojo;
    }

    /** A stand-in packer: a shell script with {@code body} as its text after the #! line. */
    static String script(File folder, String name, String body) throws IOException {
        File file = new File(folder, name);
        Files.write(file.toPath(), ("#!/bin/sh\n" + body).getBytes(StandardCharsets.UTF_8));
        Files.setPosixFilePermissions(file.toPath(), PosixFilePermissions.fromString("rwxr-xr-x"));
        return file.getAbsolutePath();
    }

    static String quote(String text) {
        return "'" + text.replace("'", "'\\''") + "'";
    }

    static final class Run {
        final int status;
        final String output;

        Run(int status, String output) {
            this.status = status;
            this.output = output;
        }
    }

    /** Runs a command to its end; its output and error output together. */
    static Run run(String... command) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        process.getOutputStream().close();
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (InputStream in = process.getInputStream()) {
            copy(in, bytes);
        }
        return new Run(process.waitFor(), new String(bytes.toByteArray(), StandardCharsets.UTF_8));
    }

    private static void copy(InputStream in, OutputStream out) throws IOException {
        byte[] buffer = new byte[8192];
        for (int n = in.read(buffer); n > 0; n = in.read(buffer)) out.write(buffer, 0, n);
    }

    /**
     * Checks a written launcher file: a PE image, the JAR's bytes unchanged at
     * its end, and the real packer's check passes.
     */
    static void assertLauncherFile(File exe, File jar) throws IOException, InterruptedException {
        assertTrue("no launcher file " + exe, exe.isFile());
        byte[] written = Files.readAllBytes(exe.toPath());
        byte[] jarBytes = Files.readAllBytes(jar.toPath());
        assertTrue("not a PE image", written.length > 2 && written[0] == 'M' && written[1] == 'Z');
        assertTrue("shorter than its JAR", written.length > jarBytes.length);
        assertTrue("the JAR is not appended unchanged", Arrays.equals(jarBytes,
                Arrays.copyOfRange(written, written.length - jarBytes.length, written.length)));
        Run check = run(packer(), "check", exe.getPath());
        assertEquals(check.output, 0, check.status);
    }

    /** A Maven log that keeps every line it is given, debug lines too. */
    static final class RecordingLog extends org.apache.maven.plugin.logging.SystemStreamLog {
        final List<String> lines = java.util.Collections.synchronizedList(new ArrayList<>());

        @Override
        public boolean isDebugEnabled() {
            return true;
        }

        @Override
        public void debug(CharSequence content) {
            lines.add("[debug] " + content);
        }

        @Override
        public void info(CharSequence content) {
            lines.add("[info] " + content);
        }

        @Override
        public void warn(CharSequence content) {
            lines.add("[warn] " + content);
        }

        @Override
        public void error(CharSequence content) {
            lines.add("[error] " + content);
        }
    }

    /** The lines of {@code corvanel show} for a file. */
    static List<String> show(File exe) throws IOException, InterruptedException {
        Run show = run(packer(), "show", exe.getPath());
        assertEquals(show.output, 0, show.status);
        return new ArrayList<>(Arrays.asList(show.output.split("\n")));
    }
}
