// Helpers for the sample projects' verify.groovy: evaluate(...) gives this map.
def run = { List command ->
    def process = command.collect { it.toString() }.execute(null, basedir)
    def output = new StringBuilder()
    process.waitForProcessOutput(output, output)
    [status: process.exitValue(), output: output.toString()]
}
def java = new File(System.getProperty('java.home'), 'bin/java').path

[
    run: run,
    // The real packer's check and show, and java -jar on the launcher file itself.
    checkLauncher: { File exe, Map<String, String> entries ->
        assert exe.isFile(): "no launcher file ${exe}"
        def check = run([packer, 'check', exe])
        assert check.status == 0: check.output
        def show = run([packer, 'show', exe])
        assert show.status == 0: show.output
        entries.each { name, value ->
            assert show.output =~ /(?m)^\s*\d+ ${name}\s+"\Q${value}\E"$/: "no ${name} \"${value}\" in\n${show.output}"
        }
        def started = run([java, '-jar', exe, 'a', 'b c'])
        assert started.status == 0: started.output
        assert started.output.readLines() == ['Hello from Hello', 'args=2', 'arg[0]=a', 'arg[1]=b c']
        show.output
    },
]
