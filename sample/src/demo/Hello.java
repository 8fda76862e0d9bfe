package demo;

/**
 * The sample application: prints where it runs from and the arguments it got. Packed with
 * single_instance, it stays a while (demo.stay seconds, default 30) and prints what each later
 * launch hands over to it.
 */
public final class Hello {
    private Hello() {}

    public static void main(String[] args) throws Exception {
        System.out.println("Hello from a packed Java application.");
        System.out.println("java.version=" + System.getProperty("java.version"));
        System.out.println("args=" + args.length);
        for (int i = 0; i < args.length; i++) {
            System.out.println("arg[" + i + "]=" + args[i]);
        }
        // Only a single instance loads the class: a jar of this class alone still runs.
        if (System.getProperty("corvanel.instance.dir") != null) {
            InstanceRequests.listen((folder, later) -> {
                System.out.println("handed over from " + folder + ": args=" + later.size());
                for (int i = 0; i < later.size(); i++) {
                    System.out.println("arg[" + i + "]=" + later.get(i));
                }
            });
            Thread.sleep(1000L * Long.getLong("demo.stay", 30L));
        }
        String status = System.getProperty("demo.exit");
        if (status != null) {
            System.exit(Integer.parseInt(status));
        }
    }
}
