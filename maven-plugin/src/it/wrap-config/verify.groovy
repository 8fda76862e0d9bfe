def it = evaluate(new File(itSource, 'common.groovy'))

// The POM's out, a folder the packer had to have made; the POM's settings win over the file's.
def exe = new File(basedir, 'target/dist/My App.exe')
it.checkLauncher(exe, [CFG_MESSAGE_TITLE: 'Config IT', CFG_RUNTIME_DIR: 'jre', CFG_MIN_VERSION: '1.8',
                       CFG_RUNTIME_OPTIONS: '-Dfrom=pom'])
assert !new File(basedir, 'target/wrap-config-1.0.exe').exists()
true
