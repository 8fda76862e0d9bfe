package demo;

/** The sample application: prints where it runs from and the arguments it got. */
public final class Hello {
    private Hello() {}

    public static void main(String[] args) {
        System.out.println("Hello from a packed Java application.");
        System.out.println("java.version=" + System.getProperty("java.version"));
        System.out.println("args=" + args.length);
        for (int i = 0; i < args.length; i++) {
            System.out.println("arg[" + i + "]=" + args[i]);
        }
        String status = System.getProperty("demo.exit");
        if (status != null) {
            System.exit(Integer.parseInt(status));
        }
    }
}
