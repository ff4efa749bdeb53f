"""The ANSI panel after the applicant's path (abbreviation "ab"): hidden
until the application file is written, then "Add your three best ANSIs".
One fixture ANSI set on its file chooser (DOM.setFileInputFiles) shows with
its SAUCE title and author and a note of one of three, then two more (one
under a name outside ASCII); each preview's canvas is, dot for dot, the
picture `qvxapp --view FILE --screenshot-at 0` makes of the same file. A
fourth is refused. The downloaded AB-QVX.ZIP opens with Python's zipfile:
the application file byte for byte as the native program writes it for
the same answers, and the three files byte for byte under their own names,
the one outside ASCII with the zip's UTF-8 flag. Then files that are no
art: the first is replaced by a PNG, the second removed and 50 MB of
random bytes dropped on the panel; both show as far as they go (the random bytes cut at
2,000 rows) and the next zip holds them as chosen."""
import base64
import json
import os
import random
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402
import png  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "ansi")
FORM_AB = [("text", "ab") if step == ("text", "xy") else step for step in P.FORM]
APP_FILE, ZIP_FILE = "AB-QVX.APP", "AB-QVX.ZIP"
UTF8_FLAG = 0x800
RANDOM_BYTES = 50_000_000
MAX_ROWS = 2000
# name in the zip, fixture, SAUCE shown
ARTS = [("wren.ans", "wren.ans", "\u201cWren over the Dunes\u201d by Ron Doe"),
        ("tower.ans", "tower.ans", "\u201cSignal Tower\u201d by Ann Vole"),
        ("glace \u00fcber \u00e9t\u00e9.ans", "ice.ans", "\u201cIce Shelf\u201d by Ann Vole")]


def set_files(web, selector, paths):
    document = web.browser.send("DOM.getDocument", depth=0)["root"]["nodeId"]
    node = web.browser.send("DOM.querySelector", nodeId=document, selector=selector)["nodeId"]
    if not node:
        P.fail("no %s on the page" % selector)
    web.browser.send("DOM.setFileInputFiles", files=paths, nodeId=node)


def drop_files(web, paths):
    """Drags the files from outside the page and drops them on the panel."""
    box = web.eval("(() => { const p = document.getElementById('ansi-panel'); p.scrollIntoView();"
                   " const r = p.getBoundingClientRect(); return [r.x + r.width / 2, r.y + 10]; })()")
    data = {"items": [], "files": paths, "dragOperationsMask": 1}  # copy
    for kind in ("dragEnter", "dragOver", "drop"):
        web.browser.send("Input.dispatchDragEvent", type=kind, x=box[0], y=box[1], data=data)


def note(web):
    return web.eval("document.getElementById('ansi-note').textContent")


def captions(web):
    return web.eval("Array.from(document.querySelectorAll('.ansi-item')).map(f =>"
                    " [f.querySelector('.ansi-name').textContent, f.querySelector('.ansi-sauce').textContent])")


def canvas_rgba(web, index):
    """The preview's canvas `index`: (width, height, RGBA bytes)."""
    w, h, data = web.eval(
        "(() => { const c = document.querySelectorAll('.ansi-view canvas')[%d];"
        " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        " let s = ''; for (let i = 0; i < d.length; i += 32768)"
        " s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
        " return [c.width, c.height, btoa(s)]; })()" % index)
    return w, h, base64.b64decode(data)


def native_picture(build, path, scratch):
    out = os.path.join(scratch, os.path.basename(path) + ".native.png")
    r = subprocess.run([os.path.join(build, "qvxapp"), "--view", path, "--screenshot-at", "0", out],
                       capture_output=True, text=True)
    if r.returncode != 0:
        P.fail("qvxapp --view %s: %s" % (path, r.stderr))
    return out, png.read_rgba(out)


def check_preview(web, build, index, path, scratch):
    ref_png, (w, h, rgba) = native_picture(build, path, scratch)
    shown = canvas_rgba(web, index)
    if shown != (w, h, rgba):
        page_png = os.path.join(scratch, "preview-%d.page.png" % index)
        png.write_rgba(page_png, shown[2], shown[0], shown[1])
        diff = subprocess.run([os.path.join(build, "pngdiff"), ref_png, page_png], capture_output=True, text=True)
        P.fail("preview %d (%dx%d) is not the native picture of %s (%dx%d):\n%s" %
               (index, shown[0], shown[1], path, w, h, diff.stdout))


def watch_previews(web):
    """Counts from now on every preview the panel draws (a canvas put in an
    item's view), replaced ones too, so that a test can wait for the next."""
    web.eval("window.previewsDrawn = 0; new MutationObserver((changes) => { for (const c of changes)"
             " for (const n of c.addedNodes) if (n.tagName === 'CANVAS' && c.target.classList.contains('ansi-view'))"
             " window.previewsDrawn++; }).observe(document.body, { childList: true, subtree: true }); 0")


def wait_shown(web, count):
    web.browser.wait("window.previewsDrawn >= %d" % count, 20, "%d previews" % count)


def download_zip(web, name, keep_as):
    """Clicks the zip button as a user does; waits for the browser's
    download of `name` (written whole, then named) and moves it to
    `keep_as`, so that the next download of the name is seen too."""
    made = web.eval("(document.querySelector('#ansi-zip-link a') || {}).href || ''")
    box = web.eval("(() => { const b = document.getElementById('ansi-zip'); b.scrollIntoView();"
                   " const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    web.browser.click(box[0], box[1])
    web.browser.wait("((document.querySelector('#ansi-zip-link a') || {}).href || '') !== %s" % json.dumps(made), 60, "the zip made")
    path = os.path.join(web.browser.downloads, name)
    deadline = time.time() + 60
    while not os.path.exists(path) and time.time() < deadline:
        time.sleep(0.1)
    if not os.path.exists(path):
        P.fail("no %s downloaded (%s)" % (name, os.listdir(web.browser.downloads)))
    os.rename(path, keep_as)
    return keep_as


def check_zip(path, expected):
    """The zip at `path` holds `expected` [(name, source file or None)] in
    that order, each source's bytes as they are, a name outside ASCII with
    the UTF-8 flag; returns the first entry's bytes."""
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        if [i.filename for i in infos] != [name for name, _ in expected]:
            P.fail("%s holds %r" % (os.path.basename(path), [i.filename for i in infos]))
        for info, (name, source) in zip(infos, expected):
            if source and z.read(info) != open(source, "rb").read():
                P.fail("%s in %s differs from the file chosen" % (name, os.path.basename(path)))
            if bool(info.flag_bits & UTF8_FLAG) != (not name.isascii()):
                P.fail("%s: UTF-8 flag %s" % (name, bool(info.flag_bits & UTF8_FLAG)))
        return z.read(infos[0])


def main(build, site):
    build = os.path.abspath(build)
    scratch = P.scratch_folder("web-ansi")
    chosen = os.path.join(scratch, "chosen")
    os.mkdir(chosen)
    paths = []
    for name, fixture, _ in ARTS:
        paths.append(os.path.join(chosen, name))
        shutil.copy(os.path.join(FIXTURES, fixture), paths[-1])
    png_file = os.path.join(chosen, "title.png")
    shutil.copy(os.path.join(SOURCE, "tests", "golden", "title.png"), png_file)
    extra = os.path.join(chosen, "extra.ans")
    shutil.copy(os.path.join(FIXTURES, "wren.ans"), extra)
    # Random bytes without DOS's end-of-file byte, which would end the art.
    noise = os.path.join(chosen, "noise.bin")
    with open(noise, "wb") as f:
        f.write(random.Random(21).randbytes(RANDOM_BYTES).replace(b"\x1a", b"\x1b"))

    web = P.Page(site, scratch)
    try:
        if not web.eval("document.getElementById('ansi-panel').hidden"):
            P.fail("the ANSI panel shows before the application file is written")
        web.start()
        P.to_form(web)
        web.run_form(FORM_AB)
        P.to_end(web)
        web.wait_ended(15)
        web.browser.wait("!document.getElementById('ansi-panel').hidden", 10, "the ANSI panel")
        heading = web.eval("document.querySelector('#ansi-panel h2').textContent")
        if heading != "Add your three best ANSIs":
            P.fail("the panel's heading is %r" % heading)
        zip_button = web.eval("document.getElementById('ansi-zip').textContent")
        if zip_button != "Download " + ZIP_FILE:
            P.fail("the zip button says %r" % zip_button)

        watch_previews(web)
        set_files(web, "#ansi-files", paths[:1])
        wait_shown(web, 1)
        if "1 of the 3" not in note(web):
            P.fail("after one file the note says %r" % note(web))
        set_files(web, "#ansi-files", paths[1:])
        wait_shown(web, 3)
        shown = captions(web)
        if shown != [[name, sauce] for name, _, sauce in ARTS]:
            P.fail("the previews are captioned %r" % shown)
        if "three ANSIs the credits ask for are chosen" not in note(web):
            P.fail("with three the note says %r" % note(web))
        for i, path in enumerate(paths):
            check_preview(web, build, i, path, scratch)
        print("the three previews are the native pictures")

        set_files(web, "#ansi-files", [extra])
        if len(captions(web)) != 3 or "remove one" not in note(web):
            P.fail("a fourth file was taken: %r, %r" % (captions(web), note(web)))
        first_zip = download_zip(web, ZIP_FILE, os.path.join(scratch, "first.zip"))

        set_files(web, ".ansi-item:nth-child(1) input[type=file]", [png_file])
        wait_shown(web, 4)
        first = captions(web)[0]
        if first[0] != "title.png" or "no SAUCE" not in first[1]:
            P.fail("the replaced first file is captioned %r" % first)
        check_preview(web, build, 0, png_file, scratch)
        web.eval("document.querySelector('.ansi-item:nth-child(2)').querySelectorAll('button')[1].click()")
        if [c[0] for c in captions(web)] != ["title.png", ARTS[2][0]] or "2 of the 3" not in note(web):
            P.fail("after the removal: %r, %r" % (captions(web), note(web)))
        started = time.time()
        drop_files(web, [noise])
        wait_shown(web, 5)
        last = captions(web)[-1]
        rows = web.eval("document.querySelectorAll('.ansi-view canvas')[2].height") // 16
        if last[0] != "noise.bin" or rows != MAX_ROWS or "as far as %d rows" % MAX_ROWS not in last[1]:
            P.fail("50 MB of random bytes: %r, %d rows" % (last, rows))
        print("50 MB of random bytes shown in %.1f s, cut at %d rows" % (time.time() - started, rows))
        second_zip = download_zip(web, ZIP_FILE, os.path.join(scratch, "second.zip"))
    finally:
        web.close()

    page_app = check_zip(first_zip, [(APP_FILE, None)] + [(name, path) for (name, _, _), path in zip(ARTS, paths)])
    check_zip(second_zip, [(APP_FILE, None), ("title.png", png_file), (ARTS[2][0], paths[2]), ("noise.bin", noise)])
    if check_zip(second_zip, [(APP_FILE, None)] + [(n, None) for n in ("title.png", ARTS[2][0], "noise.bin")]) != page_app:
        P.fail("the second zip's application file differs from the first's")

    code, native_app = P.native_application(build, scratch, FORM_AB, app_file=APP_FILE)
    if code != 0 or native_app is None:
        P.fail("the native run ended with %s, file %s" % (code, native_app is not None))
    if page_app != native_app:
        P.fail("%s in the zip differs from the native one:\n%r\n%r" % (APP_FILE, page_app, native_app))
    shutil.rmtree(scratch, ignore_errors=True)
    print("PASS: %s with the application file and the three ANSIs, then with the files of no art" % ZIP_FILE)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
