package dev.corvanel.maven;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;

import org.junit.Test;

public class PackerVersionTest {
    @Test
    public void readsOnlyTheExactFirstLine() {
        String[][] good = {
            {"corvanel 0.2.0", "0.2.0"}, {"corvanel 1", "1"}, {"corvanel 10.20.30.40", "10.20.30.40"},
        };
        for (String[] line : good) {
            PackerVersion version = PackerVersion.fromFirstLine(line[0]);
            assertNotNull(line[0], version);
            assertEquals(line[1], version.toString());
        }
        String[] bad = {
            "", "corvanel", "corvanel ", "corvanel 0.2.0 ", " corvanel 0.2.0", "Corvanel 0.2.0", "corvanel v0.2.0",
            "corvanel 0.2.0-dev", "corvanel 0..2", "corvanel 0.2.", "corvanel 1.2.3.4.5", "corvanel\t0.2.0",
            "corvanel 99999999999", "other 0.2.0", "corvanel 0.2.0 (image 9728 bytes)",
        };
        for (String line : bad) assertNull("accepted \"" + line + "\"", PackerVersion.fromFirstLine(line));
    }

    @Test
    public void comparesNumbersPartByPart() {
        Object[][] cases = {
            {"0.2.0", "0.2.0", 0}, {"0.2", "0.2.0", 0}, {"0.10.0", "0.9.9", 1}, {"0.1.9", "0.2.0", -1},
            {"1.0", "0.99.99", 1}, {"0.2.0.1", "0.2.0", 1}, {"2", "10", -1},
        };
        for (Object[] row : cases) {
            PackerVersion left = PackerVersion.fromFirstLine("corvanel " + row[0]);
            PackerVersion right = PackerVersion.fromFirstLine("corvanel " + row[1]);
            assertEquals(row[0] + " vs " + row[1], (int) row[2], Integer.signum(left.compareTo(right)));
            assertEquals(row[1] + " vs " + row[0], -(int) row[2], Integer.signum(right.compareTo(left)));
            if ((int) row[2] == 0) assertEquals(left.hashCode(), right.hashCode());
        }
    }

    @Test
    public void theBuiltForVersionIsThePluginVersion() {
        assertEquals(System.getProperty("corvanel.plugin.version").replaceFirst("-SNAPSHOT$", ""),
                PackerVersion.builtFor().toString());
    }
}
