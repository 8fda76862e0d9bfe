package demo;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;
import java.util.concurrent.TimeUnit;
import java.util.function.BiConsumer;

/** The folders and arguments that later launches of this program hand over to it. */
public final class InstanceRequests {
    /** Calls back, on a thread of its own, once per launch handed over; false when not the single instance. */
    public static boolean listen(BiConsumer<Path, List<String>> handler) throws IOException {
        String dir = System.getProperty("corvanel.instance.dir");
        if (dir == null) return false;
        Path folder = Paths.get(dir);
        WatchService watcher = folder.getFileSystem().newWatchService();
        folder.register(watcher, StandardWatchEventKinds.ENTRY_CREATE);
        Thread thread = new Thread(() -> {
            for (;;) {
                try (DirectoryStream<Path> requests = Files.newDirectoryStream(folder, "*.request")) {
                    for (Path request : requests) {
                        Path claimed = request.resolveSibling(request.getFileName() + ".taken");
                        try { Files.move(request, claimed, StandardCopyOption.ATOMIC_MOVE); } catch (IOException notNow) { continue; }
                        String[] fields = new String(Files.readAllBytes(claimed), StandardCharsets.UTF_8).split("\0", -1);
                        Files.delete(claimed);
                        handler.accept(Paths.get(fields[0]), Arrays.asList(fields).subList(1, fields.length - 1));
                    }
                    WatchKey key = watcher.poll(250, TimeUnit.MILLISECONDS);
                    if (key != null) { key.pollEvents(); key.reset(); }
                } catch (IOException | InterruptedException stopped) {
                    return;
                }
            }
        }, "instance requests");
        thread.setDaemon(true);
        thread.start();
        return true;
    }
}
