// The build failed with the packer's own message and wrote no launcher file.
def log = new File(basedir, 'build.log').text
assert log =~ /(?m)^\[ERROR\] Failed to execute goal dev\.corvanel:corvanel-maven-plugin:.*:wrap .*: corvanel wrap failed with exit status 2: --set: splash_timeout: must be a whole number of seconds from 1 to 900/
assert new File(basedir, 'target/wrap-bad-setting-1.0.jar').isFile()
def written = []
new File(basedir, 'target').eachFileRecurse { if (it.name.endsWith('.exe')) written << it }
assert written.isEmpty(): "written: ${written}"
true
