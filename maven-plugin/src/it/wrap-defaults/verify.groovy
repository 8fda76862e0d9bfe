def it = evaluate(new File(itSource, 'common.groovy'))

def exe = new File(basedir, 'target/wrap-defaults-1.0.exe')
it.checkLauncher(exe, [CFG_MESSAGE_TITLE: 'Defaults IT', CFG_WAIT_FOR_CHILD: 'true'])

// Attached as type exe, so install put it beside the JAR.
def installed = new File(localRepositoryPath, 'dev/corvanel/it/wrap-defaults/1.0/wrap-defaults-1.0.exe')
assert installed.isFile(): "not installed: ${installed}"
assert installed.bytes == exe.bytes

def log = new File(basedir, 'build.log').text
assert log.contains("corvanel-maven-plugin:${pluginVersion}:wrap")
assert log.contains("Wrote ${exe.absolutePath}")
true
