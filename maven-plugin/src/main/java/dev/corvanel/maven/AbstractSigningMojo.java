package dev.corvanel.maven;

import java.io.File;
import java.util.List;
import org.apache.maven.plugin.MojoFailureException;
import org.apache.maven.plugins.annotations.Parameter;

/**
 * The signing parameters of the goals that sign (sign, msi), passed to the
 * packer as the options of {@code corvanel sign}. The key's password or the
 * token's PIN is never a parameter: the packer reads it from {@code passFile}
 * or from CORVANEL_SIGN_PASSWORD, which it inherits from Maven's environment,
 * so it reaches no POM, command line or log. An outside signer takes its
 * secrets from that environment too.
 */
public abstract class AbstractSigningMojo extends AbstractPackerMojo {
    /** The signing certificate, PEM or DER, with its chain. */
    @Parameter
    File cert;

    /** The certificate's private key, a file. */
    @Parameter
    File key;

    /** A PKCS#12 bundle of certificate and key, instead of cert and key. */
    @Parameter
    File pkcs12;

    /** The PKCS#11 module of the token or HSM holding the key. */
    @Parameter
    File pkcs11Module;

    /** With pkcs11Module: the key's pkcs11: URI; without cert, the certificate is read from the token. */
    @Parameter
    String keyUri;

    /** A file holding the key's password or the token's PIN; else CORVANEL_SIGN_PASSWORD, if set. */
    @Parameter
    File passFile;

    /** An outside signing program instead: PROGRAM ARG... {in} {out}, split into words, no shell. */
    @Parameter
    String signer;

    /** Save the signature to this file as well. */
    @Parameter
    File detachedOut;

    /** Apply a signature saved before (detachedOut) to the same unsigned build; no key needed. */
    @Parameter
    File detachedIn;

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

    /** True when any signing parameter is set. */
    protected boolean anySigningParameter() {
        for (Object value : new Object[] {cert, key, pkcs12, pkcs11Module, keyUri, passFile, signer, detachedOut,
                detachedIn, description, url, timestamp, hash}) {
            if (value != null) return true;
        }
        return false;
    }

    /** Adds the signing options that are set, as --NAME=VALUE. */
    protected void addSigningOptions(List<String> arguments) throws MojoFailureException {
        if (key != null && keyUri != null) {
            throw new MojoFailureException("Give <key>, a key file, or <keyUri>, a key on a token, not both");
        }
        addOption(arguments, "cert", cert);
        addOption(arguments, "key", key);
        addOption(arguments, "key", keyUri);
        addOption(arguments, "pkcs12", pkcs12);
        addOption(arguments, "pkcs11-module", pkcs11Module);
        addOption(arguments, "pass-file", passFile);
        addOption(arguments, "signer", signer);
        addOption(arguments, "detached-out", detachedOut);
        addOption(arguments, "detached-in", detachedIn);
        addOption(arguments, "description", description);
        addOption(arguments, "url", url);
        addOption(arguments, "timestamp", timestamp);
        addOption(arguments, "hash", hash);
    }
}
