"""Ctrl+C and Ctrl+Break in the page end the program as Ctrl-Break does
natively: "^C" at the cursor, exit code 255 on the page, no application
file. Keys typed while the page's picture does not have the focus do not
reach the program."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

# name, the key as CDP sends it (code, key, virtual key code).
CASES = [
    ("Ctrl+C", ("KeyC", "c", ord("C"))),
    ("Ctrl+Break", ("Pause", "Cancel", 3)),
]


def main(build, site):
    scratch = P.scratch_folder("web-break")
    for name, (code, key, vk) in CASES:
        web = P.Page(site, scratch)
        try:
            web.start()
            P.to_form(web)
            P.run_steps(web, [("text", "neo")])
            # The focus elsewhere on the page: the keys are the browser's.
            web.eval("document.getElementById('fullscreen').focus()")
            web.type_text("zz")
            web.eval("document.getElementById('keysink').focus()")
            time.sleep(0.3)
            web.browser.key(code, key, modifiers=P.CTRL, key_code=vk)
            ended = web.wait_ended(10)
            if ended["code"] != 255 or ended["report"]:
                P.fail("%s: the run ended with %r" % (name, ended))
            handle = [l for l in web.screen().splitlines() if l.startswith("Handle:")]
            if not handle or not handle[0].startswith("Handle: neo^C"):
                P.fail("%s: the Handle row reads %r" % (name, handle))
            if "exit code 255" not in web.eval("document.getElementById('message').textContent"):
                P.fail("%s: the page does not say exit code 255" % name)
            if web.eval("qvxTest.downloads.length") != 0:
                P.fail("%s: a file was offered" % name)
        finally:
            web.close()
        print("%s: ^C after the typed text, exit code 255" % name)
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
