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

# Pacing of type_text and press: the BIOS buffer holds 15 keys and the
# editor drops keys typed ahead of an editing key. The form's steps
# (run_steps) wait instead until the program showed each key taken.
CHAR_GAP = 0.02  # after the key's hold
EDIT_GAP = 0.25
# Keys that show nothing when taken (Ins only switches the editor's mode):
# on the page, waited for until the page handed the program the key; the
# terminal's given EDIT_GAP.
UNSEEN_KEYS = {"Insert"}
# Keys after whose effect the editor drops the keys typed ahead: a field's
# end (and the next box's start, "nothing typed before the box appeared"),
# and the extended keys. The effect shows first, the flush comes right
# after: a native program that the machine's load holds up in between
# takes the next key only to drop it, so the next key waits this long.
FLUSHING_KEYS = {"Enter", "Escape", "Home", "End", "Left", "Right", "Insert", "Delete"}
FLUSH_SECONDS = 0.3
# The cell of the form's first box, where the cursor stands once its editor
# takes keys; the rows of the title's and the credits' pause prompts (from 1).
FORM_FIRST_BOX = 17 * 80 + 8
TITLE_PROMPT_ROW, CREDITS_PROMPT_ROW = 23, 24
# How long a key may take to show on a busy machine.
KEY_SECONDS = 10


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

    def cursor(self):
        """The cursor's cell (row * 80 + column), -1 while it is off."""
        return self.eval("qvxTest.instance._qvx_screen_cursor()")

    def prompt_waiting(self, row):
        """The pause prompt's word on `row` (from 1) is drawn in white: the
        prompt waits for a key."""
        rgba = self.picture()
        x0, width = 3 * 9, 5 * 9  # "pause" from column 4, cells of 9x16 dots
        for y in range((row - 1) * 16, row * 16):
            line = rgba[(y * 720 + x0) * 4:(y * 720 + x0 + width) * 4]
            if any(line[i:i + 3] == b"\xff\xff\xff" for i in range(0, len(line), 4)):
                return True
        return False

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

    def send_char(self, c):
        code, shifted, vk = char_key(c)
        self.browser.key(code, c, text=c, modifiers=SHIFT if shifted else 0, key_code=vk)

    def send_key(self, name, modifiers=0):
        (code, key, vk, text), _ = KEYS[name]
        self.browser.key(code, key, text=text, modifiers=modifiers, key_code=vk)

    def send_ctrl(self, letter):
        self.browser.key("Key" + letter.upper(), letter, modifiers=CTRL, key_code=ord(letter.upper()))

    def press(self, name, modifiers=0):
        self.send_key(name, modifiers)
        time.sleep(EDIT_GAP)

    def press_unseen(self, name):
        handed = keys_handed(self)
        self.send_key(name)
        wait_keys_handed(self, handed + 2, name)

    def ctrl(self, letter):
        self.send_ctrl(letter)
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

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "-t", "qvx", "#{cursor_x},#{cursor_y}").split(",")
        return int(y) * 80 + int(x)

    def prompt_waiting(self, row):
        line = self.tmux("capture-pane", "-e", "-p", "-t", "qvx").split("\n")[row - 1]
        return "38;2;255;255;255mpause" in line or "38;5;231mpause" in line

    def send_char(self, c):
        self.tmux("send-keys", "-t", "qvx", "-l", "--", c)

    def send_key(self, name):
        self.tmux("send-keys", "-t", "qvx", KEYS[name][1])

    def send_ctrl(self, letter):
        self.tmux("send-keys", "-t", "qvx", "C-" + letter)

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

    press_unseen = press

    def ctrl(self, letter):
        self.tmux("send-keys", "-t", "qvx", "C-" + letter)
        time.sleep(EDIT_GAP)

    def processes(self):
        """The pane's processes and what each waits in, for a report of a
        program that stopped answering."""
        pane = self.tmux("display-message", "-p", "-t", "qvx", "#{pane_pid}").strip()
        rows = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,stat=,wchan:24=,pcpu=,args="],
                              capture_output=True, text=True).stdout.splitlines()
        tree, lines = {pane}, []
        for row in rows:
            pid, ppid = row.split()[:2]
            if pid in tree or ppid in tree:
                tree.add(pid)
                lines.append(row.strip())
        return "\nprocesses (pid ppid state wchan %cpu command):\n" + "\n".join(lines)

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


def wait_until(ui, check, what, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if check():
            return
        time.sleep(0.02)
    raise AssertionError("%s: timed out waiting for %s; screen:\n%s%s"
                         % (type(ui).__name__, what, ui.screen(), ui.processes() if hasattr(ui, "processes") else ""))


def taken(ui, send, what):
    """Sends a key by `send` and waits until the screen or the cursor shows
    it taken."""
    before = (ui.screen(), ui.cursor())
    send()
    wait_until(ui, lambda: (ui.screen(), ui.cursor()) != before, "the program to take " + what, KEY_SECONDS)


def run_steps(ui, steps):
    """The form's steps, each key taken before the next is sent."""
    for kind, value in steps:
        if kind == "text":
            for c in value:
                taken(ui, lambda: ui.send_char(c), repr(c))
        elif kind == "key" and value in UNSEEN_KEYS:
            ui.press_unseen(value)
        elif kind == "key":
            taken(ui, lambda: ui.send_key(value), value)
            if value in FLUSHING_KEYS:
                time.sleep(FLUSH_SECONDS)
        elif kind == "ctrl":
            taken(ui, lambda: ui.send_ctrl(value), "Ctrl+" + value)


def keys_handed(web):
    return web.eval("qvxTest.keysHanded")


def wait_keys_handed(web, count, what):
    """After a key that shows nothing: waits until the page has handed the
    program `count` key events in all (the press and the release). The
    page wakes the machine with each, and it takes the key into the BIOS
    buffer and runs the program on it before the page's next task."""
    web.browser.wait("qvxTest.keysHanded >= %d" % count, KEY_SECONDS, "the page to hand over " + what)


def wait_prompt(ui, row, seconds=20):
    wait_until(ui, lambda: ui.prompt_waiting(row), "the pause prompt on row %d" % row, seconds)


def to_form(ui):
    """From the title's prompt into the form's first box, its editor
    taking keys."""
    ui.wait_for(TITLE_TEXT)
    wait_prompt(ui, TITLE_PROMPT_ROW)
    ui.send_key("Space")
    wait_until(ui, lambda: ui.cursor() == FORM_FIRST_BOX, "the cursor in the form's first box", 20)


def to_end(ui):
    ui.wait_for(CREDITS_TEXT)
    wait_prompt(ui, CREDITS_PROMPT_ROW)
    ui.send_key("Space")
    ui.wait_for(CLOSING_TEXT)


def native_application(build, scratch, steps=FORM, module=True, app_file=APP_FILE):
    """Runs the native program through `steps`; returns its exit code and
    the bytes of its application file `app_file` (None when it wrote none)."""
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
    path = os.path.join(folder, app_file)
    return code, (open(path, "rb").read() if os.path.exists(path) else None)


def scratch_folder(name):
    base = os.environ.get("QVX_TEST_SCRATCH") or tempfile.gettempdir()
    return tempfile.mkdtemp(prefix=name + "-", dir=base)


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)
