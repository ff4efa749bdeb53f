"""Without zedov.RAD beside the page the run is silent and goes to its end
as natively: every sample the page's audio worklet played is zero, the application
file is offered, exit code 0. The page's run-again button then starts a
new run from the title, and the first run's download link stays."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_record  # noqa: E402
import page as P  # noqa: E402

QUICK_FORM = [("key", "Enter")] * 12


def main(build, site):
    scratch = P.scratch_folder("web-silent")
    folder = os.path.join(scratch, "site")
    shutil.copytree(site, folder, ignore=shutil.ignore_patterns("zedov.RAD"))
    web = P.Page(folder, scratch, before_load=audio_record.prepare)
    try:
        web.start()
        P.to_form(web)
        P.run_steps(web, QUICK_FORM)
        P.to_end(web)
        ended = web.wait_ended(15)
        if ended["code"] != 0:
            P.fail("the silent run ended with %r" % ended)
        rec = audio_record.Recording(web)
        if rec.pcm is None:
            P.fail("a sample the worklet played is no whole 16-bit value")
        loud = sum(1 for v in rec.samples() if v != 0)
        print("%d quanta, %d samples not zero, %d chip and speaker events" % (len(rec.quanta), loud, len(rec.events)))
        if not rec.quanta:
            P.fail("no sound was played at all")
        if loud != 0:
            P.fail("%d samples were not silence" % loud)
        names = web.eval("Array.from(document.querySelectorAll('#files a')).map(a => a.download)")
        if names != ["-QVX.APP"]:
            P.fail("download links %r" % names)

        # Again, from the page's button.
        box = web.eval("(() => { const r = document.getElementById('again').getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        web.browser.click(box[0], box[1])
        web.wait_for(P.TITLE_TEXT)
        if web.eval("qvxTest.ended") is not None or not web.eval("document.getElementById('again').hidden"):
            P.fail("the second run did not start afresh")
        if web.eval("document.querySelectorAll('#files a').length") != 1:
            P.fail("the first run's download link is gone")
    finally:
        web.close()
    shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
