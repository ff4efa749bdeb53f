"""The program in its page, as an applicant uses it, and the same program in
a terminal (tmux) for the native side of each comparison."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

# CDP modifier bits.
ALT, CTRL, SHIFT = 1, 2, 8

# Characters on a US keyboard: (KeyboardEvent.code, shifted).
_SYMBOLS = {" ": ("Space", False), "-": ("Minus", False), "=": ("Equal", False), "+": ("Equal", True),
            ".": ("Period", False), ",": ("Comma", False), "/": ("Slash", False), "@": ("Digit2", True),
            "(": ("Digit9", True), ")": ("Digit0", True), "%": ("Digit5", True), "!": ("Digit1", True),
            "'": ("Quote", False), ";": ("Semicolon", False), ":": ("Semicolon", True)}
# Editing keys: CDP (code, key, virtual key code, text) and tmux's name.
KEYS = {
    "Enter": (("Enter", "Enter", 13, "\r"), "Enter"),
    "Escape": (("Escape", "Escape", 27, ""), "Escape"),
    "Backspace": (("Backspace", "Backspace", 8, ""), "BSpace"),
    "Home": (("Home", "Home", 36, ""), "Home"),
    "End": (("End", "End", 35, ""), "End"),
    "Left": (("ArrowLeft", "ArrowLeft", 37, ""), "Left"),
    "Right": (("ArrowRight", "ArrowRight", 39, ""), "Right"),
    "Insert": (("Insert", "Insert", 45, ""), "IC"),
    "Delete": (("Delete", "Delete", 46, ""), "DC"),
    "Space": (("Space", " ", 32, " "), "Space"),
}


def char_key(c):
    if c.isalpha() and c.isascii():
        return "Key" + c.upper(), c.isupper(), ord(c.upper())
    if c.isdigit():
        return "Digit" + c, False, ord(c)
    code, shifted = _SYMBOLS[c]
    return code, shifted, 0


# The applicant's path through the form: what the native form test types,
# editing keys on the way. ("text", s) types s a key at a time; ("key", k)
# presses an editing key; ("ctrl", letter) a Ctrl+letter.
FORM = [
    ("text", "Zedd"), ("key", "Backspace"), ("text", "x"), ("key", "Enter"),
    ("text", "Jon Doe"), ("key", "Home"), ("key", "Insert"), ("text", "R"), ("key", "Enter"),
    ("text", "QVX"), ("key", "Enter"),
    ("text", "555-0100"), ("key", "Enter"),
    ("text", "Pit of ANSIx"), ("key", "Backspace"), ("key", "Enter"),
    ("text", "555-0199"), ("key", "Enter"),
    ("text", "xy"), ("key", "Enter"),
    ("text", "junk"), ("ctrl", "y"), ("text", "zed@example.com"), ("key", "Enter"),
    ("text", "aa cat"), ("key", "Home"), ("key", "Delete"), ("key", "Enter"),
    ("text", "Mom"), ("key", "Enter"),
    ("text", "n/a"), ("key", "Escape"),
    ("text", "B+ (80%)"), ("key", "Enter"),
]
APP_FILE = "XY-QVX.APP"
TITLE_TEXT = "the wren pilots application generator"
FORM_TEXT = "Handle:"
CREDITS_TEXT = "zip this up"
CLOSING_TEXT = "QVX application generator coded by quinbrel[QVX] veravevovozu"

# Pacing, as the native form test types: the BIOS buffer holds 15 keys and
# the editor drops keys typed ahead of an editing key.
CHAR_GAP = 0.02  # after the key's hold
EDIT_GAP = 0.25


PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.js")


class Page:
    """The site in headless chromium, with the tests' probe (probe.js:
    window.qvxTest) added before the page's own scripts. `before_load`, if
    given, is called with the browser before the page loads (device
    emulation)."""

    def __init__(self, site, scratch, query="", before_load=None):
        self.server = cdp.Server(site)
        self.browser = cdp.Browser(scratch)
        with open(PROBE) as f:
            self.browser.send("Page.addScriptToEvaluateOnNewDocument", source=f.read())
        if before_load:
            before_load(self.browser)
        self.browser.goto(self.server.url("index.html" + query))
        self.browser.wait("window.qvxTest && qvxTest.startShownAt > 0", 30, "the start screen")

    def close(self):
        self.browser.close()
        self.server.close()

    def eval(self, expression, await_promise=False):
        return self.browser.eval(expression, await_promise)

    def start(self):
        """The user's gesture: a click on the picture."""
        box = self.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        self.browser.click(box[0], box[1])
        self.browser.wait("document.getElementById('message') && window.qvxTest.frames > 1", 10, "the run")

    def screen(self):
        return self.eval("qvxTest.screenText()")

    def wait_for(self, text, seconds=20):
        wait_for_text(self, text, seconds)

    def wait_ended(self, seconds=20):
        return self.browser.wait("qvxTest.ended", seconds, "the program's end")

    def picture(self):
        """The 720x400 picture on the page, RGBA bytes, as the canvas holds it."""
        return base64.b64decode(self.eval("qvxTest.pictureBase64()"))

    # --- keys, as trusted events of the browser ---
    def type_text(self, text):
        for c in text:
            code, shifted, vk = char_key(c)
            self.browser.key(code, c, text=c, modifiers=SHIFT if shifted else 0, key_code=vk)
            time.sleep(CHAR_GAP)
        time.sleep(0.1)

    def press(self, name, modifiers=0):
        (code, key, vk, text), _ = KEYS[name]
        self.browser.key(code, key, text=text, modifiers=modifiers, key_code=vk)
        time.sleep(EDIT_GAP)

    def ctrl(self, letter):
        self.browser.key("Key" + letter.upper(), letter, modifiers=CTRL, key_code=ord(letter.upper()))
        time.sleep(EDIT_GAP)

    def run_form(self, steps=FORM):
        run_steps(self, steps)


class Terminal:
    """The native program in an 80x25 tmux session, for the same answers."""

    def __init__(self, build, folder, scratch, limits=""):
        """`limits`: shell commands run just before the program (ulimit,
        trap), in its own subshell."""
        self.socket = "qvx-web-%d" % os.getpid()
        self.folder = folder
        self.exit_file = os.path.join(folder, ".exit")
        env_prefix = "SDL_AUDIODRIVER=dummy XDG_STATE_HOME='%s' " % scratch
        command = "cd '%s' && (%s exec env %s'%s'); echo $? > '%s'; sleep 600" % (
            folder, limits, env_prefix, os.path.join(build, "qvxapp"), self.exit_file)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "qvx", "-x", "80", "-y", "25", command)
        self.tmux("set-option", "-t", "qvx", "status", "off")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "qvx")

    def wait_for(self, text, seconds=20):
        wait_for_text(self, text, seconds)

    def wait_ended(self, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if os.path.exists(self.exit_file) and open(self.exit_file).read().strip():
                return int(open(self.exit_file).read())
            time.sleep(0.1)
        raise AssertionError("native: the program did not end:\n" + self.screen())

    def type_text(self, text):
        for c in text:
            self.tmux("send-keys", "-t", "qvx", "-l", "--", c)
            time.sleep(CHAR_GAP)
        time.sleep(0.1)

    def press(self, name):
        self.tmux("send-keys", "-t", "qvx", KEYS[name][1])
        time.sleep(EDIT_GAP)

    def ctrl(self, letter):
        self.tmux("send-keys", "-t", "qvx", "C-" + letter)
        time.sleep(EDIT_GAP)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def wait_for_text(ui, text, seconds):
    """Waits until `text` is on the screen of `ui` (a Page or a Terminal)."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if text in ui.screen():
            return
        time.sleep(0.05)
    raise AssertionError("%s: timed out waiting for %r; screen:\n%s" % (type(ui).__name__, text, ui.screen()))


def run_steps(ui, steps):
    for kind, value in steps:
        if kind == "text":
            ui.type_text(value)
        elif kind == "key":
            ui.press(value)
        elif kind == "ctrl":
            ui.ctrl(value)


def to_form(ui):
    ui.wait_for(TITLE_TEXT)
    time.sleep(1.5)  # the fade-in and the prompt's brightening
    ui.press("Space")
    ui.wait_for(FORM_TEXT)
    time.sleep(1.5)  # the fade-in


def to_end(ui):
    ui.wait_for(CREDITS_TEXT, 10)
    time.sleep(1.5)
    ui.press("Space")
    ui.wait_for(CLOSING_TEXT, 10)


def native_application(build, scratch, steps=FORM, module=True):
    """Runs the native program through `steps`; returns its exit code and
    the application file's bytes (None when it wrote none)."""
    build = os.path.abspath(build)
    folder = tempfile.mkdtemp(prefix="native-", dir=scratch)
    if module:
        shutil.copy(os.path.join(build, "run", "zedov.RAD"), folder)
    term = Terminal(build, folder, scratch)
    try:
        to_form(term)
        run_steps(term, steps)
        to_end(term)
        code = term.wait_ended(15)
    finally:
        term.close()
    path = os.path.join(folder, APP_FILE)
    return code, (open(path, "rb").read() if os.path.exists(path) else None)


def scratch_folder(name):
    base = os.environ.get("QVX_TEST_SCRATCH") or tempfile.gettempdir()
    return tempfile.mkdtemp(prefix=name + "-", dir=base)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)
