package dev.corvanel.maven;

import java.io.IOException;
import java.io.InputStream;
import java.util.Properties;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** A packer version, as the first line of {@code corvanel --version} gives it. */
final class PackerVersion implements Comparable<PackerVersion> {
    private static final Pattern FIRST_LINE = Pattern.compile("corvanel ([0-9]{1,9}(?:\\.[0-9]{1,9}){0,3})");

    private final int[] parts;
    private final String text;

    private PackerVersion(String text) {
        this.text = text;
        String[] pieces = text.split("\\.");
        parts = new int[pieces.length];
        for (int i = 0; i < pieces.length; i++) parts[i] = Integer.parseInt(pieces[i]);
    }

    /** Reads "corvanel X.Y.Z", exactly; null for any other line. */
    static PackerVersion fromFirstLine(String line) {
        Matcher match = FIRST_LINE.matcher(line);
        return match.matches() ? new PackerVersion(match.group(1)) : null;
    }

    /** The packer version this plugin was built for. */
    static PackerVersion builtFor() {
        Properties properties = new Properties();
        try (InputStream in = PackerVersion.class.getResourceAsStream("plugin.properties")) {
            if (in == null) throw new IllegalStateException("plugin.properties is missing from the plugin");
            properties.load(in);
        } catch (IOException failure) {
            throw new IllegalStateException("cannot read the plugin's plugin.properties", failure);
        }
        String version = properties.getProperty("packer.version", "");
        PackerVersion parsed = fromFirstLine("corvanel " + version.replaceFirst("-SNAPSHOT$", ""));
        if (parsed == null) throw new IllegalStateException("bad packer.version in plugin.properties: " + version);
        return parsed;
    }

    /** Numeric order, part by part; a missing part counts as 0 (1.2 == 1.2.0). */
    @Override
    public int compareTo(PackerVersion other) {
        for (int i = 0; i < Math.max(parts.length, other.parts.length); i++) {
            int mine = i < parts.length ? parts[i] : 0;
            int theirs = i < other.parts.length ? other.parts[i] : 0;
            if (mine != theirs) return Integer.compare(mine, theirs);
        }
        return 0;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof PackerVersion && compareTo((PackerVersion) other) == 0;
    }

    @Override
    public int hashCode() {
        int hash = 0;
        int last = parts.length;
        while (last > 0 && parts[last - 1] == 0) last--;
        for (int i = 0; i < last; i++) hash = 31 * hash + parts[i];
        return hash;
    }

    @Override
    public String toString() {
        return text;
    }
}
