package dev.corvanel.maven;

import static dev.corvanel.maven.Fixtures.packer;
import static dev.corvanel.maven.Fixtures.quote;
import static dev.corvanel.maven.Fixtures.run;
import static dev.corvanel.maven.Fixtures.script;
import static dev.corvanel.maven.Fixtures.show;
import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.List;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugin.testing.MojoRule;
import org.apache.maven.project.MavenProject;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

public class SignMojoTest {
    private static final String PASSWORD = "unit-Pass-7f3e";

    @Rule
    public MojoRule rule = new MojoRule();

    @Rule
    public TemporaryFolder temp = new TemporaryFolder();

    /**
     * A copy of test project NAME with its main artifact built, the launcher file
     * the wrap goal writes for it (target/app-1.0.exe), and in signing/ a
     * self-signed code-signing certificate whose key is encrypted with PASSWORD,
     * that password in pass.txt and a wrong one in wrong.txt.
     */
    private MavenProject project(String name) throws Exception {
        MavenProject project = Fixtures.project(rule, temp, name);
        File basedir = project.getBasedir();
        File jar = project.getArtifact().getFile();
        Fixtures.Run wrap = run(packer(), "wrap", "--jar=" + jar, "--out=" + new File(basedir, "target/app-1.0.exe"));
        assertEquals(wrap.output, 0, wrap.status);

        File signing = new File(basedir, "signing");
        assertTrue(signing.mkdir());
        Fixtures.Run made = run("sh", "-c", "cd " + quote(signing.getPath()) + " && openssl req -x509 -newkey"
                + " rsa:2048 -keyout rsa.key -out rsa.pem -days 30 -subj '/CN=Corvanel Test RSA/O=Corvanel Tests'"
                + " -passout " + quote("pass:" + PASSWORD) + " -addext extendedKeyUsage=codeSigning");
        assertEquals(made.output, 0, made.status);
        Files.write(new File(signing, "pass.txt").toPath(), (PASSWORD + "\n").getBytes(StandardCharsets.UTF_8));
        Files.write(new File(signing, "wrong.txt").toPath(), "not-the-password\n".getBytes(StandardCharsets.UTF_8));
        return project;
    }

    private SignMojo mojo(MavenProject project, String executable) throws Exception {
        return Fixtures.mojo(rule, project, "sign", executable);
    }

    private static File exe(MavenProject project) {
        return new File(project.getBasedir(), "target/app-1.0.exe");
    }

    /** osslsigncode accepts the signature against the test certificate, and the packer's check passes. */
    private static void assertSigned(MavenProject project, File file) throws Exception {
        File certificate = new File(project.getBasedir(), "signing/rsa.pem");
        Fixtures.Run verify = run("osslsigncode", "verify", "-in", file.getPath(), "-CAfile", certificate.getPath());
        assertEquals(verify.output, 0, verify.status);
        Fixtures.Run check = run(packer(), "check", file.getPath());
        assertEquals(check.output, 0, check.status);
    }

    @Test
    public void signsTheWrapOutputInPlaceWithThePomsSettings() throws Exception {
        MavenProject project = project("sign");
        byte[] unsigned = Files.readAllBytes(exe(project).toPath());
        mojo(project, packer()).execute();

        assertSigned(project, exe(project));
        assertNotEquals(unsigned.length, Files.readAllBytes(exe(project).toPath()).length);
        String lines = String.join("\n", show(exe(project)));
        assertTrue(lines, lines.contains("signed by \"CN=Corvanel Test RSA, O=Corvanel Tests\", sha384"));
    }

    @Test
    public void writesTheSignedFileToOutAndLeavesTheInputAlone() throws Exception {
        MavenProject project = project("sign");
        byte[] unsigned = Files.readAllBytes(exe(project).toPath());
        File out = new File(project.getBasedir(), "target/signed/app.exe");
        SignMojo mojo = mojo(project, packer());
        rule.setVariableValueToObject(mojo, "out", out);
        mojo.execute();

        assertSigned(project, out);
        assertArrayEquals(unsigned, Files.readAllBytes(exe(project).toPath()));
    }

    /** The mojo with the POM's key, password file and osslsigncode options taken away. */
    private SignMojo keyless(MavenProject project, String executable) throws Exception {
        SignMojo mojo = mojo(project, executable);
        for (String name : new String[] {"cert", "key", "passFile", "description", "url", "hash"}) {
            rule.setVariableValueToObject(mojo, name, null);
        }
        return mojo;
    }

    /** An ECDSA certificate and key without a password, in signing/. */
    private static void makeEcKey(MavenProject project) throws Exception {
        Fixtures.Run made = run("sh", "-c", "cd " + quote(new File(project.getBasedir(), "signing").getPath())
                + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key"
                + " -out ec.pem -days 30 -subj '/CN=Corvanel Test EC' -addext extendedKeyUsage=codeSigning");
        assertEquals(made.output, 0, made.status);
    }

    @Test
    public void anOutsideSignerAndASavedSignatureGiveTheSameSignedFile() throws Exception {
        MavenProject project = project("sign");
        makeEcKey(project);
        File signing = new File(project.getBasedir(), "signing");
        File copy = new File(project.getBasedir(), "target/copy.exe");
        Files.copy(exe(project).toPath(), copy.toPath());
        File signature = new File(project.getBasedir(), "target/app.sig");

        SignMojo byProgram = keyless(project, packer());
        rule.setVariableValueToObject(byProgram, "signer", "osslsigncode sign -certs '" + signing + "/ec.pem' -key '"
                + signing + "/ec.key' -in {in} -out {out}");
        rule.setVariableValueToObject(byProgram, "detachedOut", signature);
        byProgram.execute();
        Fixtures.Run verify = run("osslsigncode", "verify", "-in", exe(project).getPath(), "-CAfile",
                new File(signing, "ec.pem").getPath());
        assertEquals(verify.output, 0, verify.status);
        assertTrue(signature.isFile());

        SignMojo bySignature = keyless(project, packer());
        rule.setVariableValueToObject(bySignature, "file", copy);
        rule.setVariableValueToObject(bySignature, "detachedIn", signature);
        bySignature.execute();
        assertArrayEquals(Files.readAllBytes(exe(project).toPath()), Files.readAllBytes(copy.toPath()));
    }

    @Test
    public void aTokensModuleAndKeyUriReachThePackerAsItsOptions() throws Exception {
        MavenProject project = project("sign");
        File arguments = new File(temp.getRoot(), "arguments.txt");
        String recorder = script(temp.getRoot(), "recording-packer", "[ \"$1\" = --version ] && exec "
                + quote(packer()) + " --version\nprintf '%s\\n' \"$@\" > " + quote(arguments.getPath()) + "\n");
        File module = new File(temp.getRoot(), "module.so");
        SignMojo mojo = keyless(project, recorder);
        rule.setVariableValueToObject(mojo, "pkcs11Module", module);
        rule.setVariableValueToObject(mojo, "keyUri", "pkcs11:token=release;object=code signing");
        mojo.execute();
        List<String> passed = Files.readAllLines(arguments.toPath(), StandardCharsets.UTF_8);
        assertTrue(passed.toString(), passed.contains("--pkcs11-module=" + module.getAbsolutePath()));
        assertTrue(passed.toString(), passed.contains("--key=pkcs11:token=release;object=code signing"));

        SignMojo both = mojo(project, recorder);
        rule.setVariableValueToObject(both, "keyUri", "pkcs11:token=release");
        try {
            both.execute();
            fail("took a key file and a key uri");
        } catch (MojoFailureException failure) {
            assertEquals("Give <key>, a key file, or <keyUri>, a key on a token, not both", failure.getMessage());
        }
    }

    @Test
    public void aWrongPasswordFailsWithThePackersMessageAndWritesNothing() throws Exception {
        MavenProject project = project("sign");
        byte[] unsigned = Files.readAllBytes(exe(project).toPath());
        File out = new File(project.getBasedir(), "target/signed.exe");
        // In place and to another file: neither is written.
        for (File target : new File[] {null, out}) {
            SignMojo mojo = mojo(project, packer());
            rule.setVariableValueToObject(mojo, "passFile", new File(project.getBasedir(), "signing/wrong.txt"));
            rule.setVariableValueToObject(mojo, "out", target);
            try {
                mojo.execute();
                fail("signed with a wrong password");
            } catch (MojoFailureException failure) {
                assertTrue(failure.getMessage(), failure.getMessage().contains("corvanel sign failed with exit"
                        + " status 2: "));
                assertTrue(failure.getMessage(), failure.getMessage().contains("osslsigncode cannot sign it:"
                        + " failed to decode private key file"));
            }
            assertFalse(out.exists());
            assertArrayEquals(unsigned, Files.readAllBytes(exe(project).toPath()));
        }
    }

    @Test
    public void thePasswordReachesNoCommandLineAndNoLog() throws Exception {
        // From the pass file, and from CORVANEL_SIGN_PASSWORD, which the packer inherits.
        String[] environments = {"", "CORVANEL_SIGN_PASSWORD=" + quote(PASSWORD) + "; export CORVANEL_SIGN_PASSWORD\n"};
        int index = 0;
        for (String environment : environments) {
            MavenProject project = project("sign");
            File arguments = new File(temp.getRoot(), "arguments" + index + ".txt");
            String recorder = script(temp.getRoot(), "recording-packer" + index++, environment
                    + "printf '%s\\n' \"$@\" >> " + quote(arguments.getPath()) + "\nexec " + quote(packer())
                    + " \"$@\"\n");
            SignMojo mojo = mojo(project, recorder);
            if (!environment.isEmpty()) rule.setVariableValueToObject(mojo, "passFile", null);
            Fixtures.RecordingLog log = new Fixtures.RecordingLog();
            mojo.setLog(log);
            mojo.execute();

            assertSigned(project, exe(project));
            List<String> passed = Files.readAllLines(arguments.toPath(), StandardCharsets.UTF_8);
            assertTrue(passed.toString(), passed.contains("sign"));
            assertEquals(passed.toString(), !environment.isEmpty(),
                    passed.stream().noneMatch(argument -> argument.startsWith("--pass-file=")));
            for (String argument : passed) assertFalse(argument, argument.contains(PASSWORD));
            assertTrue(log.lines.toString(), log.lines.stream().anyMatch(line -> line.startsWith("[debug] Running")));
            for (String line : log.lines) assertFalse(line, line.contains(PASSWORD));
        }
    }

    @Test
    public void withoutAFileToSignNoPackerRuns() throws Exception {
        MavenProject project = project("sign");
        String absent = new File(temp.getRoot(), "no-such-packer").getPath();
        Object[][] cases = {
            {"file", new File(project.getBasedir(), "target/other.exe"), "No file to sign: "},
            {"file", new File(project.getBasedir(), "target"), "is not a file"},
        };
        for (Object[] row : cases) {
            SignMojo mojo = mojo(project, absent);
            rule.setVariableValueToObject(mojo, (String) row[0], row[1]);
            try {
                mojo.execute();
                fail(row[1] + " was accepted");
            } catch (MojoFailureException failure) {
                assertTrue(failure.getMessage(), failure.getMessage().contains((String) row[2]));
            }
        }
        project.getArtifact().setFile(null);
        try {
            mojo(project, absent).execute();
            fail("ran without a main artifact");
        } catch (MojoFailureException failure) {
            assertTrue(failure.getMessage(), failure.getMessage().contains("run the goal after wrap, or set <file>"));
        }
    }

    @Test
    public void skipRunsNoPacker() throws Exception {
        MavenProject project = project("sign");
        byte[] unsigned = Files.readAllBytes(exe(project).toPath());
        SignMojo mojo = mojo(project, new File(temp.getRoot(), "no-such-packer").getPath());
        rule.setVariableValueToObject(mojo, "skip", true);
        mojo.execute();
        assertArrayEquals(unsigned, Files.readAllBytes(exe(project).toPath()));
    }
}
