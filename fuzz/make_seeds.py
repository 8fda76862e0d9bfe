#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from scratch (tiny images, archives and texts), or
from what the build made (the launcher image, the sample jar, a launcher
file the packer wrote), so anyone can make them again:

    python3 fuzz/make_seeds.py --build build

Seeds of inputs that once crashed a target are not written here: they are
kept as crash-* files beside the seeds and never removed.
"""
import argparse
import io
import os
import struct
import subprocess
import tempfile
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# FuzzedDataProvider takes strings from the front (a backslash and another
# byte end one; two backslashes stand for one) and numbers and booleans from
# the back.
def strings(*texts):
    out = b""
    for text in texts:
        out += text.replace(b"\\", b"\\\\") + b"\\ "
    return out


def command_line_seeds():
    write("command_line_fuzzer", "worked_example.bin",
          strings(b"-Xmx256m", b"-config default.cfg", b"Apps\\demo.exe")
          + b'"C:\\Apps\\demo.exe"  report.txt --fast' + b"\x03")
    write("command_line_fuzzer", "quoted_blanks.bin",
          strings(b"", b"", b"Program Files\\My App\\app.exe")
          + b'"C:\\Program Files\\My App\\app.exe"\t"a b" c  ' + b"\x00")
    write("command_line_fuzzer", "name_only.bin", strings(b"x", b"", b"demo.exe") + b"demo.exe" + b"\x01")


def config_entry_seeds():
    write("config_entry_fuzzer", "flag.bin", strings(b"TrUe\x00") + b"\x01")
    write("config_entry_fuzzer", "no_nul.bin", strings(b"jre\\win32\\jre") + b"\x00")
    launch = strings(b"true\x00", b"Demo\x00", b"true\x00", b"jre\x00", b"1.4.2\x00",
                     b"30\x00", b"Demo App\x00", b"a b")
    write("config_entry_fuzzer", "splash_launch.bin", launch + b"\xff" * 16)


def version_scan_seeds():
    names = strings(b"1.4.2", b"", b"1.4", b"C:\\Java\\jre14\x00", b"1.4.2_05",
                    b"C:\\Java\\jre1425\x00", b"1.5.0", b"C:\\Java\\jdk15\x00")
    # From the back: subkey count, then per subkey its key and whether it
    # has a home (read in reverse order of use).
    write("version_scan_fuzzer", "window.bin", names + bytes([1, 0, 1, 1, 1, 1, 3]))
    write("version_scan_fuzzer", "no_nul_home.bin",
          strings(b"", b"1.9", b"1.8.0", b"C:\\Java\\jre18") + bytes([1, 1, 1]))


def png(width, height, color_type, rows, palette=None):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    raw = b"".join(b"\x00" + row for row in rows)
    out += chunk(b"IDAT", zlib.compress(raw))
    return out + chunk(b"IEND", b"")


def bmp(width, height, bits, pixels, palette=b""):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels),
                         2835, 2835, len(palette) // 4, 0)
    offset = 14 + len(header) + len(palette)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return file_header + header + palette + pixels


def image_seeds():
    rgb = png(2, 2, 2, [b"\xff\x00\x00\x00\xff\x00", b"\x00\x00\xff\xff\xff\xff"])
    rgba = png(1, 1, 6, [b"\x10\x20\x30\x80"])
    indexed = png(3, 1, 3, [b"\x00\x01\x02"], palette=b"\x00\x00\x00\xff\x00\x00\x00\xff\x00")
    write("png_fuzzer", "rgb_2x2.png", rgb)
    write("png_fuzzer", "rgba_1x1.png", rgba)
    write("png_fuzzer", "indexed_3x1.png", indexed)

    bmp24 = bmp(2, 2, 24, b"\x00\x00\xff\x00\xff\x00\x00\x00" + b"\xff\x00\x00\xff\xff\xff\x00\x00")
    bmp8 = bmp(4, -1, 8, b"\x00\x01\x01\x00", palette=b"\x00\x00\x00\x00\xff\xff\xff\x00")
    write("bmp_fuzzer", "rgb_2x2.bmp", bmp24)
    write("bmp_fuzzer", "indexed_top_down.bmp", bmp8)

    # An icon of one 16 x 16 32-bit image (a bitmap with a doubled height
    # and its mask) and one of a PNG image.
    xor = b"\x00\x80\xff\xff" * 256
    mask = b"\x00" * (4 * 16)
    dib = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = dib + xor + mask
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(image), 22)
    write("ico_fuzzer", "bitmap_16.ico", ico + image)
    ico_png = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 2, 2, 0, 0, 1, 32, len(rgb), 22)
    write("ico_fuzzer", "png_2x2.ico", ico_png + rgb)


def tiny_jar(compression):
    data = io.BytesIO()
    # A fixed time stamp, so that the same archive comes out every time.
    def entry(name):
        return zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    with zipfile.ZipFile(data, "w", compression) as jar:
        jar.writestr(entry("META-INF/MANIFEST.MF"),
                     "Manifest-Version: 1.0\r\nMain-Class: demo.Hello\r\n\r\n", compression)
        jar.writestr(entry("demo/Hello.class"), b"\xca\xfe\xba\xbe" + b"\x00" * 12, compression)
    return data.getvalue()


def jar_seeds(build):
    # One byte from the back tells how much of an image stands in front.
    write("jar_end_fuzzer", "stored.jar", tiny_jar(zipfile.ZIP_STORED) + b"\x00")
    write("jar_end_fuzzer", "deflated.jar", tiny_jar(zipfile.ZIP_DEFLATED) + b"\x00")
    sample = os.path.join(build, "sample", "hello.jar")
    if os.path.exists(sample):
        with open(sample, "rb") as jar:
            write("jar_end_fuzzer", "sample_hello.jar", jar.read() + b"\x00")


def toml_seeds():
    with open(os.path.join(ROOT, "sample", "corvanel.toml"), "rb") as sample:
        write("toml_config_fuzzer", "sample.toml", sample.read())
    write("toml_config_fuzzer", "splash.toml",
          b'splash_timeout = 30\nsplash_timeout_error = true\nsplash_window_text = "Demo"\n'
          b'wait_for_child = true\nmax_version = "21"\nruntime_options = "-Xmx256m"\n')
    write("toml_config_fuzzer", "sets.bin",
          strings(b"private_runtime_copy=true", b"download_url=https://example.com/java")
          + b'message_title = "T"\n' + b"\x02")


def image_file_seeds(build):
    launcher = os.path.join(build, "win", "launcher.exe")
    packer = os.path.join(build, "bin", "corvanel")
    if not (os.path.exists(launcher) and os.path.exists(packer)):
        return
    with open(launcher, "rb") as image:
        write("launcher_image_fuzzer", "launcher.exe", image.read())
    with tempfile.TemporaryDirectory() as scratch:
        jar = os.path.join(scratch, "app.jar")
        with open(jar, "wb") as out:
            out.write(tiny_jar(zipfile.ZIP_STORED))
        ico = os.path.join(scratch, "app.ico")
        with open(os.path.join(CORPUS, "ico_fuzzer", "bitmap_16.ico"), "rb") as src, open(ico, "wb") as out:
            out.write(src.read())
        splash = os.path.join(CORPUS, "bmp_fuzzer", "rgb_2x2.bmp")
        packed = os.path.join(scratch, "packed.exe")
        subprocess.run([packer, "wrap", os.path.join(ROOT, "sample", "corvanel.toml"), "--jar", jar,
                        "--out", packed, "--icon", ico, "--splash", splash,
                        "--set", "splash_timeout=5"], check=True)
        with open(packed, "rb") as image:
            write("launcher_image_fuzzer", "packed.exe", image.read())


def signature_seeds(build):
    """A signed launcher file and its signature, made with a certificate of the moment."""
    packer = os.path.join(build, "bin", "corvanel")
    jar = os.path.join(build, "sample", "hello.jar")
    if not (os.path.exists(packer) and os.path.exists(jar)):
        return
    with tempfile.TemporaryDirectory() as scratch:
        def path(name):
            return os.path.join(scratch, name)
        for subject, key, cert, usage in (("/CN=Seed Signer/O=Seeds", "sign.key", "sign.pem",
                                           "extendedKeyUsage=codeSigning"),
                                          ("/CN=Seed TSA", "tsa.key", "tsa.pem",
                                           "extendedKeyUsage=critical,timeStamping")):
            subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:P-256", "-nodes", "-keyout", path(key), "-out",
                            path(cert), "-days", "30", "-subj", subject, "-addext", usage],
                           check=True, capture_output=True)
        subprocess.run([packer, "wrap", "--jar", jar, "--out", path("signed.exe"), "--set",
                        "min_version=", "--sign", "--cert", path("sign.pem"), "--key",
                        path("sign.key"), "--timestamp-cert", path("tsa.pem"), "--timestamp-key",
                        path("tsa.key")], check=True)
        subprocess.run(["osslsigncode", "extract-signature", "-in", path("signed.exe"), "-out",
                        path("signature.der")], check=True, capture_output=True)
        with open(path("signed.exe"), "rb") as signed:
            write("launcher_image_fuzzer", "signed.exe", signed.read())
        with open(path("signature.der"), "rb") as signature:
            write("signature_fuzzer", "timestamped.der", signature.read())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the build folder whose launcher image, packer and sample jar to use")
    build = parser.parse_args().build
    command_line_seeds()
    config_entry_seeds()
    version_scan_seeds()
    image_seeds()
    jar_seeds(build)
    toml_seeds()
    image_file_seeds(build)
    signature_seeds(build)


if __name__ == "__main__":
    main()
