"""Text that comes without a key, in headless chromium on a desktop: an
input method's composition is committed as its text, never as the keys that
built it: a commit of x types x; é is one keystroke, which the form's boxes
(printable ASCII) refuse with one beep as they refuse é typed at a PC; 中,
which code page 437 lacks, is refused with one beep; the browser's
paste event types the clipboard's text into the field; the PC keys, shown on
a desktop by their toggle, press a key while held, so a long press on
Backspace repeats as a held key does, and the focus stays with the program;
a dead key types nothing itself, the letter after it is the accented one."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402
import page_keys_test as K  # noqa: E402

LONG_PRESS_SECONDS = 1.3   # the keyboard repeats after 500 ms, 10.9 times a second
TYPED = "abcdefghijklmnopqrst"


def compose(web, building, committed):
    """An input method builds `building` a character at a time, each from a
    key the browser hands the input method (key code 229), then commits
    `committed`."""
    for i in range(1, len(building) + 1):
        c = building[i - 1]
        code = "Key" + c.upper() if c.isalpha() else "Quote"
        web.browser.send("Input.dispatchKeyEvent", type="rawKeyDown", key=c, code=code,
                         windowsVirtualKeyCode=229)
        web.browser.send("Input.dispatchKeyEvent", type="keyUp", key=c, code=code,
                         windowsVirtualKeyCode=229)
        web.browser.send("Input.imeSetComposition", text=building[:i], selectionStart=i, selectionEnd=i)
        time.sleep(0.05)
    web.browser.send("Input.insertText", text=committed)


def handle(web):
    row = K.handle_row(web)
    return row[len("Handle:"):].split("  ")[0].strip() if row else None


def main(build, site):
    scratch = P.scratch_folder("web-text")
    web = P.Page(site, scratch, "?test-record-audio")
    try:
        if not web.eval("document.getElementById('pckeys').hidden"):
            P.fail("the PC keys show on a desktop before their toggle")
        web.start()
        P.to_form(web)
        beeps = len(web.eval("qvxTest.beeps()"))

        compose(web, "ks", "x")
        web.browser.wait("qvxTest.screenText().includes('Handle: x ')", P.KEY_SECONDS, "x in the Handle box")
        time.sleep(0.5)
        if len(web.eval("qvxTest.beeps()")) != beeps or handle(web) != "x":
            P.fail("the composition of x: the box shows %r, %d beeps"
                   % (handle(web), len(web.eval("qvxTest.beeps()")) - beeps))
        for building, committed in (("e'", "\u00e9"), ("zhong", "\u4e2d")):
            compose(web, building, committed)
            beeps += 1
            K.wait_beeps(web, beeps, "the composition of " + committed)
            if handle(web) != "x":
                P.fail("the composition of %s: the box shows %r" % (committed, handle(web)))
        if web.eval("document.getElementById('keysink').value") != "":
            P.fail("the program's text field holds %r" % web.eval("document.getElementById('keysink').value"))

        web.eval("""(() => {
            const data = new DataTransfer();
            data.setData('text/plain', 'Zed Doe');
            document.getElementById('keysink').dispatchEvent(
                new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
        })()""")
        web.browser.wait("qvxTest.screenText().includes('Handle: xZed Doe ')", P.KEY_SECONDS, "the paste")

        # The PC keys by their toggle; a long press on Backspace.
        web.eval("document.getElementById('showkeys').click()")
        if web.eval("document.getElementById('pckeys').hidden"):
            P.fail("the toggle does not show the PC keys")
        web.eval("document.getElementById('keysink').focus()")
        rect = web.eval("(() => { const r = Array.from(document.querySelectorAll('#pckeys button'))"
                        ".find(b => b.textContent === 'Ctrl-Y').getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        ctrl_y = rect
        web.browser.click(*ctrl_y)
        web.browser.wait("qvxTest.screenText().includes('Handle:      ')", P.KEY_SECONDS, "Ctrl-Y clearing the box")
        web.type_text(TYPED)
        web.browser.wait("qvxTest.screenText().includes('Handle: %s')" % TYPED, P.KEY_SECONDS, "the typed text")
        rect = web.eval("(() => { const r = Array.from(document.querySelectorAll('#pckeys button'))"
                        ".find(b => b.textContent === 'Backspace').getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        web.browser.send("Input.dispatchMouseEvent", type="mousePressed", x=rect[0], y=rect[1],
                         button="left", clickCount=1)
        time.sleep(LONG_PRESS_SECONDS)
        web.browser.send("Input.dispatchMouseEvent", type="mouseReleased", x=rect[0], y=rect[1],
                         button="left", clickCount=1)
        time.sleep(0.5)
        left = handle(web)
        if not TYPED.startswith(left) or not 3 <= len(TYPED) - len(left) < len(TYPED):
            P.fail("a long press on Backspace left %r of %r" % (left, TYPED))
        if web.eval("document.activeElement.id") != "keysink":
            P.fail("the PC key took the focus: %r" % web.eval("document.activeElement.id"))
        print("long press: %d of %d characters deleted" % (len(TYPED) - len(left), len(TYPED)))

        # A dead key and the letter after it: one keystroke, the accented
        # letter (refused by the box with one beep), nothing of the accent.
        web.browser.click(*ctrl_y)
        web.browser.wait("qvxTest.screenText().includes('Handle:      ')", P.KEY_SECONDS, "Ctrl-Y clearing the box")
        beeps = len(web.eval("qvxTest.beeps()"))
        web.browser.key("Quote", "Dead", key_code=222)
        web.browser.key("KeyE", "\u00e9", text="\u00e9", key_code=ord("E"))
        K.wait_beeps(web, beeps + 1, "a dead key and e")
        if handle(web) != "":
            P.fail("a dead key and e: the box shows %r" % handle(web))
    finally:
        web.close()
    print("PASS: compositions committed as their text (x typed; é, 中 one beep each), the paste typed, a held PC key repeats, a dead key types only its letter")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
