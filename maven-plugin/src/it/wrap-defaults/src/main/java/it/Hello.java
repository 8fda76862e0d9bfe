package it;

public class Hello {
    public static void main(String[] args) {
        System.out.println("Hello from " + Hello.class.getSimpleName());
        System.out.println("args=" + args.length);
        for (int i = 0; i < args.length; i++) System.out.println("arg[" + i + "]=" + args[i]);
    }
}
