"""A file system that refuses the application file: the page's run ends
with the native program's run-time error report, on the picture and in the
page's message with its exit code, and no file is offered. The native
program's reports for the same refusals are the unit tests' (AppFileTest):
here, the page's own file system refusing."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

# Every field left as it stands: the file is "-QVX.APP".
QUICK_FORM = [("key", "Enter")] * 12
APP_FILE = "-QVX.APP"
# Emscripten's errno for a full device (its libc's ENOSPC).
EM_ENOSPC = 51

# name, the page's set-up (run in the page before the start), the exit code
# and the report as the native program gives them (DOS access denied for a
# file that cannot be created; disk full when the first write of the
# all-empty answers, which ends on line 5, is refused).
CASES = [
    ("read-only file",
     "qvxTest.instance.FS.writeFile('/qvx/%s', 'an older application');"
     "qvxTest.instance.FS.chmod('/qvx/%s', 0o444)" % (APP_FILE, APP_FILE),
     5, "Runtime error 005 at TextCreate %s." % APP_FILE),
    ("directory of that name",
     "qvxTest.instance.FS.mkdir('/qvx/%s')" % APP_FILE,
     5, "Runtime error 005 at TextCreate %s." % APP_FILE),
    ("writes refused",
     "(() => { const FS = qvxTest.instance.FS, write = FS.write;"
     " FS.write = function (stream) { if (stream.path.endsWith('%s')) throw new FS.ErrnoError(%d);"
     " return write.apply(this, arguments); }; })()" % (APP_FILE, EM_ENOSPC),
     101, "Runtime error 101 at TextWriteLine %s line 5." % APP_FILE),
]


def main(build, site):
    scratch = P.scratch_folder("web-errors")
    for name, page_setup, code, report in CASES:
        web = P.Page(site, scratch)
        try:
            web.eval("(() => { %s; return 0; })()" % page_setup)
            web.start()
            P.to_form(web)
            P.run_steps(web, QUICK_FORM)
            ended = web.wait_ended(15)
            if ended["code"] != code:
                P.fail("%s: exit code %s in the page, %s natively" % (name, ended["code"], code))
            if ended["report"] != report + "\r\n":
                P.fail("%s: report %r in the page, natively %r" % (name, ended["report"], report))
            # On the picture as on the terminal: from column 1 of the
            # cursor's row, over what stood there.
            rows = [l for l in web.screen().splitlines() if l.startswith("Runtime error")]
            if len(rows) != 1 or not rows[0].startswith(report):
                P.fail("%s: the picture's rows %r, natively %r:\n%s" % (name, rows, report, web.screen()))
            if P.CREDITS_TEXT in web.screen():
                P.fail("%s: the credits were shown" % name)
            message = web.eval("document.getElementById('message').textContent")
            if "exit code %d" % code not in message:
                P.fail("%s: the page says %r" % (name, message))
            if web.eval("document.querySelectorAll('#files a').length") != 0:
                P.fail("%s: a file was offered" % name)
        finally:
            web.close()
        print("%s: %s (exit %d), as natively" % (name, report, code))
    shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
