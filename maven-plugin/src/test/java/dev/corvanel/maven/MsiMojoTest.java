package dev.corvanel.maven;

import static dev.corvanel.maven.Fixtures.packer;
import static dev.corvanel.maven.Fixtures.run;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardOpenOption;
import java.security.MessageDigest;
import java.util.Arrays;
import java.util.List;
import org.apache.maven.artifact.Artifact;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugin.testing.MojoRule;
import org.apache.maven.project.MavenProject;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

public class MsiMojoTest {
    @Rule
    public MojoRule rule = new MojoRule();

    @Rule
    public TemporaryFolder temp = new TemporaryFolder();

    /** A copy of test project msi, whose installer.toml packs target/app-1.0.jar first. */
    private MavenProject project() throws Exception {
        return Fixtures.project(rule, temp, "msi");
    }

    private MsiMojo mojo(MavenProject project, String executable) throws Exception {
        return Fixtures.mojo(rule, project, "msi", executable);
    }

    private static File msi(MavenProject project) {
        return new File(project.getBasedir(), "target/installers/app-1.0.msi");
    }

    private static String msiinfo(String... arguments) throws Exception {
        String[] command = new String[arguments.length + 1];
        command[0] = "msiinfo";
        System.arraycopy(arguments, 0, command, 1, arguments.length);
        Fixtures.Run info = run(command);
        assertEquals(info.output, 0, info.status);
        return info.output;
    }

    @Test
    public void writesAPackageThatMsiinfoReadsAndAttachesIt() throws Exception {
        MavenProject project = project();
        mojo(project, packer()).execute();

        File msi = msi(project);
        assertTrue("no package " + msi, msi.isFile());
        String tables = msiinfo("tables", msi.getPath());
        for (String table : new String[] {"File", "Component", "Property", "Upgrade"}) {
            assertTrue(tables, tables.contains("\n" + table + "\n") || tables.startsWith(table + "\n"));
        }
        String properties = msiinfo("export", msi.getPath(), "Property");
        assertTrue(properties, properties.contains("ProductName\tUnit App"));
        assertTrue(properties, properties.contains("UpgradeCode\t{6F1C2A9E-4B7D-4E21-9A0B-3C5D7E9F1A2B}"));
        String summary = msiinfo("suminfo", msi.getPath());
        assertTrue(summary, summary.contains("Template: x64;1033"));
        // The launcher the config names was packed first.
        Fixtures.assertLauncherFile(new File(project.getBasedir(), "target/app-1.0.exe"),
                project.getArtifact().getFile());

        List<Artifact> attached = project.getAttachedArtifacts();
        assertEquals(1, attached.size());
        assertEquals("msi", attached.get(0).getType());
        assertEquals(msi.getAbsoluteFile(), attached.get(0).getFile());
    }

    @Test
    public void signsThePackageWithTheSigningParameters() throws Exception {
        MavenProject project = project();
        File folder = temp.newFolder("signing");
        Fixtures.Run made = run("sh", "-c", "cd " + Fixtures.quote(folder.getPath()) + " && openssl req -x509"
                + " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -out ec.pem -days 30"
                + " -subj '/CN=Corvanel Test EC' -addext extendedKeyUsage=codeSigning");
        assertEquals(made.output, 0, made.status);
        MsiMojo mojo = mojo(project, packer());
        rule.setVariableValueToObject(mojo, "sign", true);
        rule.setVariableValueToObject(mojo, "cert", new File(folder, "ec.pem"));
        rule.setVariableValueToObject(mojo, "key", new File(folder, "ec.key"));
        rule.setVariableValueToObject(mojo, "description", "Unit App");
        mojo.execute();
        Fixtures.Run verify = run("osslsigncode", "verify", "-in", msi(project).getPath(), "-CAfile",
                new File(folder, "ec.pem").getPath());
        assertEquals(verify.output, 0, verify.status);

        // The same through an outside signer.
        assertTrue(msi(project).delete());
        MsiMojo outside = mojo(project, packer());
        rule.setVariableValueToObject(outside, "sign", true);
        rule.setVariableValueToObject(outside, "signer", "osslsigncode sign -certs '" + folder + "/ec.pem' -key '"
                + folder + "/ec.key' -in {in} -out {out}");
        outside.execute();
        verify = run("osslsigncode", "verify", "-in", msi(project).getPath(), "-CAfile",
                new File(folder, "ec.pem").getPath());
        assertEquals(verify.output, 0, verify.status);

        MsiMojo unsigned = mojo(project, new File(temp.getRoot(), "no-such-packer").getPath());
        rule.setVariableValueToObject(unsigned, "signer", "sign {in} {out}");
        try {
            unsigned.execute();
            fail("signing parameters without sign were taken");
        } catch (MojoFailureException failure) {
            assertEquals("The signing parameters need <sign>true</sign>", failure.getMessage());
        }
    }

    @Test
    public void wingetWritesTheManifestsOfThePackageItBuilt() throws Exception {
        MavenProject project = project();
        File config = new File(project.getBasedir(), "installer.toml");
        Files.write(config.toPath(), ("\n[msi.winget]\nidentifier = \"Unit.App\"\nlicense = \"MIT\"\n"
                + "installer_url = \"https://example.com/app-1.0.msi\"\n").getBytes(StandardCharsets.UTF_8),
                StandardOpenOption.APPEND);
        MsiMojo mojo = mojo(project, packer());
        File folder = new File(project.getBasedir(), "target/winget");
        rule.setVariableValueToObject(mojo, "winget", folder);
        mojo.execute();

        String[] names = folder.list();
        Arrays.sort(names);
        assertEquals(Arrays.asList("Unit.App.installer.yaml", "Unit.App.locale.en-US.yaml",
                "Unit.App.yaml"), Arrays.asList(names));
        String installer = new String(Files.readAllBytes(new File(folder, "Unit.App.installer.yaml").toPath()),
                StandardCharsets.UTF_8);
        byte[] digest = MessageDigest.getInstance("SHA-256").digest(Files.readAllBytes(msi(project)
                .toPath()));
        StringBuilder hex = new StringBuilder();
        for (byte b : digest) hex.append(String.format("%02X", b));
        assertTrue(installer, installer.contains("InstallerSha256: \"" + hex + "\"\n"));
        assertTrue(installer, installer.contains("Architecture: x64\n"));
    }

    @Test
    public void aBadConfigFailsWithThePackersMessageAndWritesNothing() throws Exception {
        String[][] cases = {
            {"upgrade_code = ", "", "installer.toml: msi.upgrade_code: is required"},
            {"upgrade_code = ", "upgrade_code = \"6f1c2a9e-4b7d\"", "msi.upgrade_code: must be a GUID"},
        };
        for (String[] row : cases) {
            MavenProject project = project();
            File config = new File(project.getBasedir(), "installer.toml");
            StringBuilder text = new StringBuilder();
            for (String line : Files.readAllLines(config.toPath(), StandardCharsets.UTF_8)) {
                text.append(line.startsWith(row[0]) ? row[1] : line).append('\n');
            }
            Files.write(config.toPath(), text.toString().getBytes(StandardCharsets.UTF_8));
            try {
                mojo(project, packer()).execute();
                fail(row[1] + " was accepted");
            } catch (MojoFailureException failure) {
                assertTrue(failure.getMessage(), failure.getMessage().contains("corvanel msi failed with exit"
                        + " status 2: "));
                assertTrue(failure.getMessage(), failure.getMessage().contains(row[2]));
            }
            assertFalse(msi(project).exists());
            assertTrue(project.getAttachedArtifacts().isEmpty());
        }
    }

    @Test
    public void refusesWhatItCannotRunOrAttachBeforeThePackerRuns() throws Exception {
        Object[][] cases = {
            {"config", null, "set <config>"},
            {"config", new File("no-such.toml"), "no-such.toml is not a file"},
            {"out", null, "<attach> needs <out>"},
        };
        for (Object[] row : cases) {
            MavenProject project = project();
            MsiMojo mojo = mojo(project, new File(temp.getRoot(), "no-such-packer").getPath());
            rule.setVariableValueToObject(mojo, (String) row[0], row[1]);
            try {
                mojo.execute();
                fail(row[0] + " = " + row[1] + " was accepted");
            } catch (MojoFailureException failure) {
                assertTrue(failure.getMessage(), failure.getMessage().contains((String) row[2]));
            }
            assertTrue(project.getAttachedArtifacts().isEmpty());
        }
    }

    @Test
    public void skipRunsNoPacker() throws Exception {
        MavenProject project = project();
        MsiMojo mojo = mojo(project, new File(temp.getRoot(), "no-such-packer").getPath());
        rule.setVariableValueToObject(mojo, "skip", true);
        mojo.execute();
        assertFalse(msi(project).exists());
        assertTrue(project.getAttachedArtifacts().isEmpty());
    }
}
