package dev.corvanel.maven;

import static dev.corvanel.maven.Fixtures.assertLauncherFile;
import static dev.corvanel.maven.Fixtures.packer;
import static dev.corvanel.maven.Fixtures.quote;
import static dev.corvanel.maven.Fixtures.script;
import static dev.corvanel.maven.Fixtures.show;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Pattern;
import org.apache.maven.artifact.Artifact;
import org.apache.maven.plugin.MojoExecutionException;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugin.testing.MojoRule;
import org.apache.maven.project.MavenProject;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

public class WrapMojoTest {
    @Rule
    public MojoRule rule = new MojoRule();

    @Rule
    public TemporaryFolder temp = new TemporaryFolder();

    /** A copy of test project NAME whose main artifact, target/app-1.0.jar, is built. */
    private MavenProject project(String name) throws Exception {
        return Fixtures.project(rule, temp, name);
    }

    private WrapMojo mojo(MavenProject project, String executable) throws Exception {
        return Fixtures.mojo(rule, project, "wrap", executable);
    }

    private static boolean shows(List<String> lines, String entry, String value) {
        Pattern line = Pattern.compile("\\s*\\d+ " + entry + "\\s+\"" + Pattern.quote(value) + "\"");
        return lines.stream().anyMatch(text -> line.matcher(text).matches());
    }

    @Test
    public void writesACheckedLauncherBesideTheMainArtifactAndAttachesIt() throws Exception {
        MavenProject project = project("wrap");
        mojo(project, packer()).execute();

        File jar = project.getArtifact().getFile();
        File exe = new File(jar.getParentFile(), "app-1.0.exe");
        assertLauncherFile(exe, jar);
        List<String> lines = show(exe);
        assertTrue(String.join("\n", lines), shows(lines, "CFG_MESSAGE_TITLE", "Unit test"));
        assertTrue(String.join("\n", lines), shows(lines, "CFG_RUNTIME_OPTIONS", "-Xmx64m -Dmode=packed"));
        assertTrue(String.join("\n", lines), shows(lines, "CFG_MIN_VERSION", "1.8"));

        List<Artifact> attached = project.getAttachedArtifacts();
        assertEquals(1, attached.size());
        assertEquals("exe", attached.get(0).getType());
        assertEquals(exe.getAbsoluteFile(), attached.get(0).getFile());
    }

    @Test
    public void aConfigFileIsReadAndTheSettingsOverrideIt() throws Exception {
        MavenProject project = project("config");
        mojo(project, packer()).execute();

        File exe = new File(project.getBasedir(), "target/dist/App Launcher.exe");
        assertLauncherFile(exe, project.getArtifact().getFile());
        List<String> lines = show(exe);
        assertTrue(String.join("\n", lines), shows(lines, "CFG_MESSAGE_TITLE", "From the POM"));
        assertTrue(String.join("\n", lines), shows(lines, "CFG_MAX_VERSION", "21"));
        assertTrue(project.getAttachedArtifacts().isEmpty());
    }

    @Test
    public void settingsReachThePackerInKeyOrderAsSingleArguments() throws Exception {
        MavenProject project = project("wrap");
        File log = new File(temp.getRoot(), "arguments.txt");
        String recorder = script(temp.getRoot(), "recording-packer",
                "[ \"$1\" = --version ] || printf '%s\\n' \"$@\" > " + quote(log.getPath()) + "\nexec "
                        + quote(packer()) + " \"$@\"\n");
        mojo(project, recorder).execute();

        List<String> sets = new ArrayList<>();
        for (String argument : Files.readAllLines(log.toPath(), StandardCharsets.UTF_8)) {
            if (argument.startsWith("--set")) sets.add(argument);
        }
        assertEquals(Arrays.asList("--set=change_dir=true", "--set=message_title=Unit test",
                "--set=min_version=1.8", "--set=runtime_options=-Xmx64m -Dmode=packed",
                "--set=wait_for_child=true"), sets);
    }

    @Test
    public void aBadSettingFailsWithThePackersMessageAndWritesNothing() throws Exception {
        String[][] cases = {
            {"splash_timeout", "5000", "splash_timeout: must be a whole number of seconds from 1 to 900"},
            {"wait_for_child", "maybe", "wait_for_child: must be true or false"},
            {"no_such_key", "1", "unknown key \"no_such_key\""},
        };
        for (String[] row : cases) {
            MavenProject project = project("plain");
            WrapMojo mojo = mojo(project, packer());
            Map<String, String> settings = new HashMap<>();
            settings.put(row[0], row[1]);
            rule.setVariableValueToObject(mojo, "settings", settings);
            try {
                mojo.execute();
                fail(row[0] + "=" + row[1] + " was accepted");
            } catch (MojoFailureException failure) {
                assertTrue(failure.getMessage(), failure.getMessage().contains(row[2]));
            }
            assertFalse(new File(project.getBasedir(), "target/app-1.0.exe").exists());
            assertTrue(project.getAttachedArtifacts().isEmpty());
            Files.walk(project.getBasedir().toPath()).forEach(path -> assertFalse(path.toString(),
                    path.toString().endsWith(".exe")));
        }
    }

    @Test
    public void thePackerMustBeAtLeastThePluginsVersion() throws Exception {
        String built = PackerVersion.builtFor().toString();
        String[] parts = built.split("\\.");
        parts[parts.length - 1] = String.valueOf(Integer.parseInt(parts[parts.length - 1]) + 1);
        String newer = String.join(".", parts);
        // A stand-in that answers --version its own way and hands the rest to the real packer.
        Object[][] cases = {
            {"echo 'corvanel " + built + "'", null},
            {"echo 'corvanel " + newer + "'; echo 'launcher image: 9728 bytes'", null},
            {"echo 'corvanel 0.1.9'", "needs corvanel " + built + " or later"},
            {"echo 'corvanel 0.0'", "needs corvanel " + built + " or later"},
            {"echo 'hello " + built + "'", "does not look like the corvanel packer"},
            {"echo", "does not look like the corvanel packer"},
            {"echo 'corvanel " + built + " extra'", "does not look like the corvanel packer"},
            {"echo 'unknown option' >&2; exit 2", "--version failed with exit status 2: unknown option"},
        };
        int index = 0;
        for (Object[] row : cases) {
            MavenProject project = project("plain");
            String standIn = script(temp.getRoot(), "packer" + index++, "if [ \"$1\" = --version ]; then " + row[0]
                    + "; exit 0; fi\nexec " + quote(packer()) + " \"$@\"\n");
            File exe = new File(project.getBasedir(), "target/app-1.0.exe");
            try {
                mojo(project, standIn).execute();
                if (row[1] != null) fail(row[0] + " was accepted");
                assertLauncherFile(exe, project.getArtifact().getFile());
            } catch (MojoFailureException failure) {
                if (row[1] == null) throw failure;
                assertTrue(failure.getMessage(), failure.getMessage().contains((String) row[1]));
                assertFalse(exe.exists());
            }
        }
    }

    @Test
    public void aPackerThatCannotRunFailsTheBuildAndNamesTheWayToSetIt() throws Exception {
        MavenProject project = project("plain");
        try {
            mojo(project, new File(temp.getRoot(), "no-such-packer").getPath()).execute();
            fail("ran a packer that does not exist");
        } catch (MojoExecutionException failure) {
            assertTrue(failure.getMessage(), failure.getMessage().contains("-Dcorvanel.executable"));
        }
    }

    @Test
    public void aPackerThatSucceedsWithoutWritingFailsTheBuild() throws Exception {
        MavenProject project = project("wrap");
        String idle = script(temp.getRoot(), "idle-packer", "[ \"$1\" = --version ] && exec " + quote(packer())
                + " --version\nexit 0\n");
        try {
            mojo(project, idle).execute();
            fail("an idle packer passed");
        } catch (MojoFailureException failure) {
            assertTrue(failure.getMessage(), failure.getMessage().contains("reported success but wrote no"));
        }
        assertTrue(project.getAttachedArtifacts().isEmpty());
    }

    @Test
    public void skipRunsNoPacker() throws Exception {
        MavenProject project = project("wrap");
        WrapMojo mojo = mojo(project, new File(temp.getRoot(), "no-such-packer").getPath());
        rule.setVariableValueToObject(mojo, "skip", true);
        mojo.execute();
        assertFalse(new File(project.getBasedir(), "target/app-1.0.exe").exists());
        assertTrue(project.getAttachedArtifacts().isEmpty());
    }

    @Test
    public void refusesToWriteOverTheJarOrToRunWithoutOne() throws Exception {
        MavenProject project = project("plain");
        WrapMojo mojo = mojo(project, packer());
        rule.setVariableValueToObject(mojo, "out", project.getArtifact().getFile());
        try {
            mojo.execute();
            fail("wrote over the JAR");
        } catch (MojoFailureException failure) {
            assertTrue(failure.getMessage(), failure.getMessage().contains("is the JAR itself"));
        }

        MavenProject unbuilt = project("plain");
        unbuilt.getArtifact().setFile(null);
        try {
            mojo(unbuilt, packer()).execute();
            fail("ran without a JAR");
        } catch (MojoFailureException failure) {
            assertTrue(failure.getMessage(), failure.getMessage().contains("No JAR to wrap"));
        }
    }
}
