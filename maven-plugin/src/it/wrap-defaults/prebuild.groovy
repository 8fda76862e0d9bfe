// What an earlier run installed must not pass for this run's attached .exe.
new File(localRepositoryPath, 'dev/corvanel/it/wrap-defaults').deleteDir()
true
