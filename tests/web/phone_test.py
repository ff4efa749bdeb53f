"""The page on an emulated phone (390x844 CSS pixels, 3 device pixels each,
a touch screen), in headless chromium: the picture takes the viewport's
width at the top with the PC keys below it, nothing scrolls sideways; a tap
on the picture starts the run; the whole applicant's path, the answers
typed as the device's keyboard delivers them (Input.insertText), the
editing keys tapped on the page's PC keys (and the device keyboard's own
Enter and Backspace once each), writes the application file
byte for byte as the native program does for the same keys
(`qvxapp --screenshot-at` with `--keys`). The screen's text in the page is
the program's text memory at the title, the form with its answers and the
closing line, and the art's own text where the program wrote nothing over
it. Turned to landscape (844x390) and on a tablet (1024x768) the picture is
as large as fits; screenshots of the form in all three are kept in
build/web-screenshots/."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import page as P  # noqa: E402
import site_test as S  # noqa: E402

PHONE = dict(width=390, height=844, deviceScaleFactor=3, mobile=True,
             screenOrientation={"type": "portraitPrimary", "angle": 0})
LANDSCAPE = dict(width=844, height=390, deviceScaleFactor=3, mobile=True,
                 screenOrientation={"type": "landscapePrimary", "angle": 90})
TABLET = dict(width=1024, height=768, deviceScaleFactor=2, mobile=True,
              screenOrientation={"type": "landscapePrimary", "angle": 90})
SLACK_PX = 3
IDLE_SECONDS = 4   # a layout rounds to whole pixels and borders

# The page's PC keys: their accessible names, and the native --keys name of each.
PC_KEYS = {"Esc": "<Esc>", "Left": "<Left>", "Right": "<Right>", "Home": "<Home>", "End": "<End>",
           "Ins": "<Ins>", "Del": "<Del>", "Backspace": "<Backspace>", "Ctrl-Y": "<Ctrl-Y>",
           "Enter": "<Enter>", "Ctrl-Break": None}

# The applicant's path: ("text", s) comes from the device's keyboard in one
# piece; ("key", name) is a tap on the PC key of that name; ("soft", name)
# the device keyboard's own Enter or Backspace (a key event without a
# position, as soft keyboards send them).
FORM = [
    ("text", "Zedd"), ("key", "Backspace"), ("text", "x"), ("key", "Enter"),
    ("text", "Jon Doe"), ("key", "Home"), ("key", "Ins"), ("text", "R"), ("key", "Enter"),
    ("text", "QVX"), ("key", "Enter"),
    ("text", "555-0100"), ("key", "Enter"),
    ("text", "Pit of ANSIx"), ("soft", "Backspace"), ("key", "Enter"),
    ("text", "555-0199"), ("key", "Left"), ("key", "Left"), ("text", "8"), ("key", "Enter"),
    ("text", "xy"), ("key", "Enter"),
    ("text", "junk"), ("key", "Ctrl-Y"), ("text", "zed@example.com"), ("key", "Enter"),
    ("text", "aa cat"), ("key", "Home"), ("key", "Del"), ("key", "Enter"),
    ("text", "Mom"), ("soft", "Enter"),
    ("text", "n/a"), ("key", "Esc"),
    ("text", "B+ (80%)"),
]
LAST_KEY = ("key", "Enter")
# What the boxes show at the end, as the editing keys made them.
ANSWERS = {"Handle:": "Zedx", "Real Name:": "Ron Doe", "Affiliations:": "QVX",
           "Phone Number:": "555-0100", "BBS Name:": "Pit of ANSI", "Two Letter Abbreviation:": "XY",
           "E-Mail Address:": "zed@example.com", "What pets do you have:": "a cat",
           "Moms Name:": "Mom", "Second Grade Average:": "B+ (80%)"}
SOFT_KEYS = {"Enter": 13, "Backspace": 8}   # their Windows key codes
EDIT_GAP = 0.1   # after a PC key; then its effect on the screen is waited for

# The same keys on the native program's virtual clock, 0.15 s apart.
NATIVE_TITLE_KEY_AT = 2.0
NATIVE_FORM_AT = 4.5
NATIVE_KEY_SECONDS = 0.15


def native_keys(steps):
    keys = ""
    for kind, value in steps:
        keys += value.replace("<", "<lt>") if kind == "text" else PC_KEYS[value]
    return keys


def native_application(build, scratch):
    """The native program's file for the same keys, and its exit code."""
    folder = tempfile.mkdtemp(prefix="native-", dir=scratch)
    keys = native_keys(FORM + [LAST_KEY])
    form_ends = NATIVE_FORM_AT + len(expand(keys)) * NATIVE_KEY_SECONDS
    credits_key = form_ends + 4
    args = [os.path.join(build, "qvxapp"), "--screenshot-at", "%.2f" % (credits_key + 8),
            os.path.join(folder, "end.png"),
            "--keys", "%.2f: " % NATIVE_TITLE_KEY_AT, "--keys", "%.2f:%s" % (NATIVE_FORM_AT, keys),
            "--keys", "%.2f: " % credits_key]
    r = subprocess.run(args, cwd=folder, capture_output=True, text=True, timeout=120)
    path = os.path.join(folder, P.APP_FILE)
    return r.returncode, (open(path, "rb").read() if os.path.exists(path) else None), r.stderr


def expand(keys):
    """The keys of a --keys script, one item each."""
    items, i = [], 0
    while i < len(keys):
        if keys[i] == "<":
            j = keys.index(">", i)
            items.append(keys[i:j + 1])
            i = j + 1
        else:
            items.append(keys[i])
            i += 1
    return items


class Phone:
    def __init__(self, web):
        self.web = web
        self.browser = web.browser

    def rect(self, expression):
        return self.web.eval("(() => { const r = (%s).getBoundingClientRect();"
                             " return {x: r.x, y: r.y, width: r.width, height: r.height}; })()" % expression)

    def touch(self, rect, hold=0.05):
        x, y = rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2
        self.browser.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(hold)
        self.browser.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def button(self, name):
        return ("Array.from(document.querySelectorAll('#pckeys button'))"
                ".find(b => b.textContent === %r)" % name)

    def tap_key(self, name):
        self.touch(self.rect(self.button(name)))
        time.sleep(EDIT_GAP)

    # The cursor and its row's text.
    STATE = ("(() => { const c = qvxTest.instance._qvx_screen_cursor();"
             " return [c, qvxTest.screenText().split('\\n')[Math.floor(c / 80)]]; })()")

    def state(self):
        return self.web.eval(self.STATE)

    def cursor(self):
        return self.web.eval("qvxTest.instance._qvx_screen_cursor()")

    def type(self, text):
        row = self.cursor() // 80
        self.browser.send("Input.insertText", text=text)
        # Typed: the box's row shows the text's last character at the cursor's
        # left (a box may show it upper-cased).
        self.browser.wait("(() => { const c = qvxTest.instance._qvx_screen_cursor();"
                          " const rows = qvxTest.screenText().split('\\n');"
                          " return Math.floor(c / 80) === %d && rows[%d].slice(0, c %% 80).toUpperCase().endsWith(%r); })()"
                          % (row, row, text[-1].upper()), P.KEY_SECONDS, "%r typed" % text)

    def soft_key(self, name):
        vk = SOFT_KEYS[name]
        self.browser.send("Input.dispatchKeyEvent", type="rawKeyDown", key=name, code="",
                          windowsVirtualKeyCode=vk)
        self.browser.send("Input.dispatchKeyEvent", type="keyUp", key=name, code="", windowsVirtualKeyCode=vk)
        time.sleep(EDIT_GAP)

    def step(self, kind, value):
        press = self.soft_key if kind == "soft" else self.tap_key
        if kind == "text":
            self.type(value)
        elif value in ("Enter", "Esc"):
            row = self.cursor() // 80
            press(value)
            self.browser.wait("Math.floor(qvxTest.instance._qvx_screen_cursor() / 80) !== %d" % row,
                              P.KEY_SECONDS, "the next field after %s" % value)
        elif value == "Ins":
            handed = P.keys_handed(self.web)
            self.tap_key(value)   # it changes nothing on the screen
            P.wait_keys_handed(self.web, handed + 2, "Ins")
        else:
            before = self.state()
            press(value)
            deadline = time.time() + P.KEY_SECONDS
            while self.state() == before:
                if time.time() > deadline:
                    P.fail("%s changed nothing on the screen" % value)
                time.sleep(0.05)


def page_rows(web):
    return web.eval("document.getElementById('rows').textContent").split("\n")


def check_text(web, what):
    """The page's text is the text memory's, trailing blanks left out (once
    the picture has caught up with it); returns its rows."""
    deadline = time.time() + P.KEY_SECONDS
    while True:
        memory = [r.rstrip() for r in web.screen().split("\n")[:25]]
        rows = page_rows(web)
        if rows == memory:
            return rows
        if time.time() > deadline:
            P.fail("%s: the page's text is not the text memory's:\n%s\n---\n%s"
                   % (what, "\n".join(rows), "\n".join(memory)))
        time.sleep(0.1)


def art_rows(name, first, last):
    """Rows [first, last) of an art file's characters (code page 437)."""
    here = os.path.dirname(os.path.abspath(__file__))
    data = open(os.path.join(here, "..", "..", "art", name + ".bin"), "rb").read()[0::2]
    return [data[r * 80:(r + 1) * 80].decode("cp437").rstrip() for r in range(first, last)]


def layout(web):
    return web.eval("""(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const k = document.getElementById('pckeys').getBoundingClientRect();
        const vv = window.visualViewport;
        return {x: r.x, y: r.y, width: r.width, height: r.height, keysTop: k.top, keysHidden:
                document.getElementById('pckeys').hidden, vw: vv.width, vh: vv.height,
                scrollWidth: document.documentElement.scrollWidth};
    })()""")


def turn(web, metrics, what):
    """New device metrics; waits for the page's layout to follow."""
    web.browser.send("Emulation.setDeviceMetricsOverride", **metrics)
    deadline = time.time() + P.KEY_SECONDS
    while True:
        box = layout(web)
        if abs(box["vw"] - metrics["width"]) < 1 and (abs(box["width"] - box["vw"]) <= SLACK_PX or
                                                      abs(box["height"] - box["vh"]) <= SLACK_PX or
                                                      time.time() > deadline):
            time.sleep(0.2)
            return layout(web)
        time.sleep(0.05)


def check_fits(box, what):
    if box["scrollWidth"] > box["vw"] + 0.5:
        P.fail("%s: the page scrolls sideways (%s)" % (what, box))
    if box["x"] < -0.5 or box["y"] < -0.5 or box["x"] + box["width"] > box["vw"] + 0.5 or \
            box["y"] + box["height"] > box["vh"] + 0.5:
        P.fail("%s: the picture does not fit the viewport (%s)" % (what, box))
    if abs(box["width"] / box["height"] - 4 / 3) > 0.01:
        P.fail("%s: the picture is not 4:3 (%s)" % (what, box))


def screenshot(web, folder, name):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(cdp.png_bytes(web.browser.send("Page.captureScreenshot", format="png")))
    return path


def main(build, site):
    build = os.path.abspath(build)
    scratch = P.scratch_folder("web-phone")
    shots = os.path.join(build, "web-screenshots")
    os.makedirs(shots, exist_ok=True)

    def emulate(browser):
        browser.send("Emulation.setDeviceMetricsOverride", **PHONE)
        browser.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    web = P.Page(site, scratch, before_load=emulate)
    phone = Phone(web)
    kept = []
    try:
        box = layout(web)
        check_fits(box, "portrait")
        if abs(box["width"] - PHONE["width"]) > SLACK_PX or box["y"] > SLACK_PX:
            P.fail("portrait: the picture is not the viewport's width at the top (%s)" % box)
        if box["keysHidden"] or box["keysTop"] < box["y"] + box["height"] - 0.5:
            P.fail("portrait: the PC keys are not below the picture (%s)" % box)
        names = web.eval("Array.from(document.querySelectorAll('#pckeys button')).map(b => b.textContent)")
        if sorted(names) != sorted(PC_KEYS):
            P.fail("the PC keys are %r" % names)
        tree = web.browser.send("Accessibility.getFullAXTree")["nodes"]
        buttons = {n.get("name", {}).get("value") for n in tree if n.get("role", {}).get("value") == "button"}
        if not set(PC_KEYS) <= buttons:
            P.fail("buttons the accessibility tree names: %r" % sorted(b for b in buttons if b))

        phone.touch(phone.rect("document.getElementById('screen')"))
        web.wait_for(P.TITLE_TEXT)
        P.wait_prompt(web, P.TITLE_PROMPT_ROW)
        # What the phone's page costs while the pause prompt waits (shown,
        # not asserted: make bench measures the page's CPU).
        pids = S.process_tree(web.browser.proc.pid)
        before, since = S.cpu_seconds(pids), time.time()
        time.sleep(IDLE_SECONDS)
        share = (S.cpu_seconds(pids) - before) / (time.time() - since)
        print("phone: start screen %.0f ms after the page's start; waiting at the title with music: "
              "%.1f%% of one core" % (web.eval("qvxTest.startShownAt"), share * 100))
        rows = check_text(web, "the title")
        if rows[:21] != art_rows("title", 0, 21):
            P.fail("the title's text is not the title picture's:\n" + "\n".join(rows))
        web.browser.send("Input.insertText", text=" ")
        web.wait_for(P.FORM_TEXT)
        P.wait_until(web, lambda: web.cursor() == P.FORM_FIRST_BOX, "the cursor in the form's first box", 20)
        for kind, value in FORM:
            phone.step(kind, value)
        rows = check_text(web, "the form with its answers")
        if rows[:17] != art_rows("form", 0, 17):
            P.fail("the form's text is not the form picture's:\n" + "\n".join(rows))
        text = "\n".join(rows)
        for label, answer in ANSWERS.items():
            if (label + " " + answer) not in text:
                P.fail("the form's text lacks %r:\n%s" % (label + " " + answer, text))

        kept.append(screenshot(web, shots, "phone-portrait-form.png"))
        box = turn(web, LANDSCAPE, "landscape")
        check_fits(box, "landscape")
        if abs(box["height"] - LANDSCAPE["height"]) > SLACK_PX:
            P.fail("landscape: the picture is not the viewport's height (%s)" % box)
        kept.append(screenshot(web, shots, "phone-landscape-form.png"))
        box = turn(web, TABLET, "tablet")
        check_fits(box, "tablet")
        if box["width"] < 0.8 * TABLET["width"]:
            P.fail("tablet: the picture is small (%s)" % box)
        kept.append(screenshot(web, shots, "tablet-form.png"))
        box = turn(web, PHONE, "portrait again")
        if abs(box["width"] - PHONE["width"]) > SLACK_PX:
            P.fail("portrait again: the picture is %s" % box)

        phone.step(*LAST_KEY)
        web.wait_for(P.CREDITS_TEXT, 20)
        P.wait_prompt(web, P.CREDITS_PROMPT_ROW)
        web.browser.send("Input.insertText", text=" ")
        web.wait_for(P.CLOSING_TEXT, 20)
        ended = web.wait_ended(15)
        if ended["code"] != 0 or ended["report"]:
            P.fail("the run ended with %r" % ended)
        rows = check_text(web, "the closing line")
        if not any(P.CLOSING_TEXT in r for r in rows):
            P.fail("the closing line's text:\n" + "\n".join(rows))
        web.browser.wait("qvxTest.downloads.length > 0", P.KEY_SECONDS, "the application file")
        downloads = web.eval("qvxTest.downloads")
        if [d["name"] for d in downloads] != [P.APP_FILE]:
            P.fail("downloads %r" % [d["name"] for d in downloads])
        page_bytes = bytes(downloads[0]["bytes"])
    finally:
        web.close()

    code, native_bytes, err = native_application(build, scratch)
    if code != 0 or native_bytes is None:
        P.fail("the native run ended with %s, file %s: %s" % (code, native_bytes is not None, err))
    if page_bytes != native_bytes:
        P.fail("the phone's %s differs from the native one:\n%r\n%r" % (P.APP_FILE, page_bytes, native_bytes))
    print("PASS: %d bytes as natively; screenshots %s" % (len(page_bytes), ", ".join(kept)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
