"""The page's keys on a desktop, in headless chromium: the start screen
takes a key press with no click (the keys have the focus from the load); Tab
is the program's key, refused with one beep and the focus staying; F6 moves
the focus from the program to the page's buttons and back; the screen's text
in the page is the program's text memory, a row each, and "select all, copy"
gives it; the field being typed is announced politely (its label and
answer), also when its first key came before the page looked at the screen."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

BEEP_SECONDS = P.KEY_SECONDS


def focused(web):
    return web.eval("document.activeElement && (document.activeElement.id || document.activeElement.textContent)")


def wait_beeps(web, count, what):
    """Waits until the program has beeped `count` times in all, then checks
    that no further beep follows."""
    web.browser.wait("qvxTest.beeps().length >= %d" % count, BEEP_SECONDS, what)
    time.sleep(0.5)
    n = len(web.eval("qvxTest.beeps()"))
    if n != count:
        P.fail("%s: %d beeps in all, %d wanted" % (what, n, count))


def handle_row(web):
    rows = [r for r in web.screen().splitlines() if r.startswith("Handle:")]
    return rows[0] if rows else None


def page_text(web):
    return web.eval("document.getElementById('rows').textContent")


def check_screen_text(web, what):
    """The page's text equals the text memory (trailing blanks left out)
    once the picture has caught up with it."""
    deadline = time.time() + P.KEY_SECONDS
    while True:
        memory = [r.rstrip() for r in web.screen().split("\n")[:25]]
        text = page_text(web).split("\n")
        if text == memory:
            return
        if time.time() > deadline:
            P.fail("%s: the page's text differs from the text memory:\n%s\n---\n%s"
                   % (what, "\n".join(text), "\n".join(memory)))
        time.sleep(0.1)


def main(build, site):
    scratch = P.scratch_folder("web-keys")
    web = P.Page(site, scratch, "?test-record-audio")
    try:
        if focused(web) != "keysink":
            P.fail("the keys are not the program's on load: the focus is on %r" % focused(web))
        # No click: a key press starts the run.
        web.browser.key("KeyX", "x", text="x", key_code=ord("X"))
        web.wait_for(P.TITLE_TEXT)
        # The first key comes in the very frame that shows the cursor in the
        # form's first box, before the page has looked at the new screen
        # (a quick typist, a key held through the form's fade-in): the
        # field still begins at the box.
        web.eval("qvxTest.afterFrame = () => {"
                 " if (qvxTest.instance._qvx_screen_cursor() !== %d) return;"
                 " qvxTest.afterFrame = null;"
                 " const sink = document.getElementById('keysink');"
                 " for (const type of ['keydown', 'keyup'])"
                 "   sink.dispatchEvent(new KeyboardEvent(type, { code: 'KeyA', key: 'a', bubbles: true }));"
                 "}" % P.FORM_FIRST_BOX)
        P.wait_prompt(web, P.TITLE_PROMPT_ROW)
        web.send_key("Space")
        web.browser.wait("qvxTest.screenText().includes('Handle: a ')", P.KEY_SECONDS, "a in the Handle box")
        check_screen_text(web, "the form")
        if "Handle:" not in page_text(web):
            P.fail("the page's text lacks the form")

        web.type_text("b")
        web.browser.wait("qvxTest.screenText().includes('Handle: ab')", P.KEY_SECONDS, "ab in the Handle box")
        before = len(web.eval("qvxTest.beeps()"))
        web.browser.key("Tab", "Tab", key_code=9)
        wait_beeps(web, before + 1, "Tab")
        if handle_row(web).split()[:2] != ["Handle:", "ab"] or focused(web) != "keysink":
            P.fail("Tab: the Handle row reads %r, the focus is on %r" % (handle_row(web), focused(web)))

        # F6: to the page's first button, the keys the browser's; F6 again: back.
        web.browser.key("F6", "F6", key_code=117)
        if web.eval("document.activeElement.tagName") != "BUTTON" or \
                not web.eval("document.getElementById('panel').contains(document.activeElement)"):
            P.fail("F6 moved the focus to %r" % focused(web))
        on_page = focused(web)
        web.type_text("zz")
        web.browser.key("Tab", "Tab", key_code=9)   # the browser's: the next button
        if focused(web) == on_page or focused(web) == "keysink":
            P.fail("Tab on the page's buttons went to %r" % focused(web))
        web.browser.key("F6", "F6", key_code=117)
        if focused(web) != "keysink":
            P.fail("F6 from the page's buttons went to %r" % focused(web))
        web.type_text("c")
        web.browser.wait("qvxTest.screenText().includes('Handle: abc ')", P.KEY_SECONDS, "abc in the Handle box")
        check_screen_text(web, "the form with an answer")
        try:
            web.browser.wait("document.getElementById('field').textContent === 'Handle: abc'", P.KEY_SECONDS)
        except AssertionError:
            P.fail("the field announced is %r, the cursor at %d"
                   % (web.eval("document.getElementById('field').textContent"), web.cursor()))
        if web.eval("document.getElementById('field').getAttribute('aria-live')") != "polite":
            P.fail("the field is not announced politely")
        if "zz" in handle_row(web):
            P.fail("keys typed on the page's buttons reached the program: %r" % handle_row(web))

        # Select all, copy: the screen's text.
        web.eval("document.getElementById('fullscreen').focus()")
        copied = web.eval("""(() => {
            getSelection().selectAllChildren(document.body);
            const data = new DataTransfer();
            document.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
            getSelection().removeAllRanges();
            return data.getData('text/plain');
        })()""")
        if copied != page_text(web) or "Handle: abc" not in copied:
            P.fail("select all, copy gave %r" % copied)
        label = web.eval("document.getElementById('screen').getAttribute('aria-label')")
        if not label:
            P.fail("the canvas has no label")
    finally:
        web.close()
    print("PASS: started by a key; Tab refused with one beep; F6 out and back; the screen's text")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
