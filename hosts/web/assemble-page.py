#!/usr/bin/env python3
"""The web page's folder, from the program compiled to WebAssembly and the page's sources.

Served over HTTP: index.html with its style, script, the program (zorabel.js and
zorabel.wasm, which streams), a manifest, the icons and a service worker that keeps them for
offline use. Opened from the disk: zorabel.html, the same page in one file.

usage: assemble-page.py SOURCE_DIR PROGRAM_DIR MAKE_ICON OUT_DIR
"""
import base64
import hashlib
import json
import pathlib
import struct
import subprocess
import sys

# Each a file of OUT_DIR that the service worker keeps; "./" is index.html.
served_files = ["./", "page.css", "page.js", "zorabel.js", "zorabel.wasm", "manifest.json",
                "favicon.ico", "icon-192.png", "icon-512.png"]

# Only the page's own files, and WebAssembly compiled from one of them.
served_policy = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
                 "img-src 'self'; connect-src 'self'; manifest-src 'self'; worker-src 'self'; "
                 "object-src 'none'; base-uri 'none'; form-action 'none'")
# The single file loads nothing at all: everything is inside it.
single_policy = ("default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; "
                 "style-src 'unsafe-inline'; img-src data:; base-uri 'none'; form-action 'none'")


def icon_png(make_icon, size, out):
    path = out / f"icon-{size}.png"
    subprocess.run([make_icon, str(size), str(path)], check=True)
    return path


def ico(pngs):
    """A .ico of PNG images, as every browser reads them: (size, bytes) pairs."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b"", b""
    for size, data in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return header + entries + images


def inline_script(text):
    return "<script>\n" + text.replace("</script", "<\\/script") + "\n</script>"


def main(source, program, make_icon, out):
    out.mkdir(parents=True, exist_ok=True)
    template = (source / "page.html").read_text()
    css = (source / "page.css").read_text()
    page_js = (source / "page.js").read_text()
    program_js = (program / "zorabel.js").read_text()
    wasm = (program / "zorabel.wasm").read_bytes()

    for name in ["page.css", "page.js", "manifest.json"]:
        (out / name).write_text((source / name).read_text())
    (out / "zorabel.js").write_text(program_js)
    (out / "zorabel.wasm").write_bytes(wasm)
    for size in [192, 512]:
        icon_png(make_icon, size, out)
    small = [(size, icon_png(make_icon, size, out)) for size in [16, 32, 48]]
    (out / "favicon.ico").write_bytes(ico([(size, path.read_bytes()) for size, path in small]))
    favicon32 = small[1][1].read_bytes()
    for _, path in small:
        path.unlink()

    served_head = "\n".join([
        f'<meta http-equiv="Content-Security-Policy" content="{served_policy}">',
        '<link rel="manifest" href="manifest.json">',
        '<link rel="icon" href="favicon.ico" sizes="16x16 32x32 48x48">',
        '<link rel="apple-touch-icon" href="icon-192.png">',
        '<link rel="stylesheet" href="page.css">',
        # Asked for from the head, the program downloads while the page is read; page.js's
        # fetch of the WebAssembly takes this response. Left to the end of the body, the
        # script would be asked for only once page.js had run.
        '<link rel="preload" href="zorabel.wasm" as="fetch" type="application/wasm" crossorigin>',
        '<link rel="preload" href="zorabel.js" as="script">',
    ])
    served_scripts = '<script src="page.js"></script>\n<script src="zorabel.js"></script>'
    index = template.replace("<!-- @HEAD -->", served_head).replace("<!-- @SCRIPTS -->", served_scripts)
    (out / "index.html").write_text(index)

    single_head = "\n".join([
        f'<meta http-equiv="Content-Security-Policy" content="{single_policy}">',
        f'<link rel="icon" href="data:image/png;base64,{base64.b64encode(favicon32).decode()}">',
        "<style>\n" + css + "</style>",
    ])
    single_scripts = "\n".join([
        inline_script(f'var zorabelWasm = "{base64.b64encode(wasm).decode()}";'),
        inline_script(page_js), inline_script(program_js)])
    single = template.replace("<!-- @HEAD -->", single_head).replace("<!-- @SCRIPTS -->", single_scripts)
    (out / "zorabel.html").write_text(single)

    digest = hashlib.sha256()
    for name in served_files:
        digest.update((out / ("index.html" if name == "./" else name)).read_bytes())
    worker = (source / "sw.js").read_text()
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(served_files))
    (out / "sw.js").write_text(worker)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: assemble-page.py SOURCE_DIR PROGRAM_DIR MAKE_ICON OUT_DIR")
    main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3], pathlib.Path(sys.argv[4]))
