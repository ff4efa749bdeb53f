"""The whole applicant's path in the page, in headless chromium: the start
screen, the title, the form typed with editing keys, the credits and the
closing line; exit code 0 on the page; the application file offered as a
download under its name, with a link that stays, its bytes those the native
program writes for the same answers."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402


def main(build, site):
    scratch = P.scratch_folder("web-path")
    web = P.Page(site, scratch)
    try:
        if web.eval("qvxTest.frames") < 1:
            P.fail("nothing drawn for the start screen")
        web.start()
        P.to_form(web)
        web.run_form(P.FORM[:-1])  # all but the last Enter
        if "Second Grade Average: B+ (80%)" not in web.screen():
            P.fail("the last box does not show B+ (80%):\n" + web.screen())
        web.run_form(P.FORM[-1:])
        P.to_end(web)
        ended = web.wait_ended(15)
        if ended["code"] != 0 or ended["report"]:
            P.fail("the run ended with %r" % ended)
        message = web.eval("document.getElementById('message').textContent")
        if "exit code 0" not in message:
            P.fail("the page says %r" % message)
        if web.eval("document.getElementById('again').hidden"):
            P.fail("no run-again button")
        links = web.eval("Array.from(document.querySelectorAll('#files a')).map(a => [a.download, a.href])")
        if [name for name, _ in links] != [P.APP_FILE]:
            P.fail("download links %r" % links)
        downloads = web.eval("qvxTest.downloads")
        page_bytes = bytes(downloads[0]["bytes"])
        # The browser's own download of it, into the profile's folder.
        path = os.path.join(web.browser.downloads, P.APP_FILE)
        deadline = time.time() + 10
        while not os.path.exists(path) and time.time() < deadline:
            time.sleep(0.1)
        if not os.path.exists(path):
            P.fail("the browser did not download %s (%s)" % (P.APP_FILE, os.listdir(web.browser.downloads)))
        downloaded = open(path, "rb").read()
        if downloaded != page_bytes:
            P.fail("the downloaded file differs from the program's")
    finally:
        web.close()

    code, native_bytes = P.native_application(build, scratch)
    if code != 0 or native_bytes is None:
        P.fail("the native run ended with %s, file %s" % (code, native_bytes is not None))
    if downloaded != native_bytes:
        P.fail("the page's %s differs from the native one:\n%r\n%r" % (P.APP_FILE, downloaded, native_bytes))
    print("PASS: %d bytes, as natively" % len(downloaded))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
