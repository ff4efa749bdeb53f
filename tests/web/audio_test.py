"""The page's sound: the first seconds of samples the page's audio worklet
played (recorded from outside the page, tests/web/audio_record.py) are our
offline render of the module as the program's player plays it, sample for
sample, each event at the place the worklet gave it (tests/web/
web_audio_check.cpp: none came after its sample was due; a late batch moves
the stream later, a held note; the way back at most 4.7% faster); the
latency from a chip write to the output, measured against the context's
output clock for every batch the page posted, stays under 100 ms in the
median (one late wake-up of a busy page moves a few readings while the
stream comes back, not the median); and the output never ran dry (the
context's frames heard no later than its clock said at the start: a
device the worklet did not feed in time would have played a dropout)."""
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_record  # noqa: E402
import page as P  # noqa: E402

SECONDS = 7.0
LATENCY_LIMIT = 0.100


def main(build, site):
    scratch = P.scratch_folder("web-audio")
    web = P.Page(site, scratch, before_load=audio_record.prepare)
    try:
        web.start()
        web.wait_for(P.TITLE_TEXT)
        time.sleep(SECONDS - 0.5)
        rec = audio_record.Recording(web)
    finally:
        web.close()
    problems = []
    if rec.pcm is None:
        P.fail("a sample the worklet played is no whole 16-bit value")
    if not rec.quanta or not rec.events:
        P.fail("nothing recorded: %d quanta, %d events" % (len(rec.quanta), len(rec.events)))

    # Each event's lead: how far ahead of the stream it was when the worklet
    # took it in (the quantum after its batch came), by the mapping then.
    leads = []
    qi = 0
    for i, e in enumerate(rec.events):
        while qi < len(rec.quanta) and rec.quanta[qi][2] <= i:
            qi += 1
        if qi == len(rec.quanta):
            break
        frame, sample, taken, before, after = rec.quanta[qi]
        leads.append((e[0] + after) // 24 - sample)  # by the mapping it was placed by
    late = [l for l in leads if l < 0]
    late_at = sorted({round(rec.events[i][0] * 1000 / audio_record.PIT_HZ, -1) for i, l in enumerate(leads) if l < 0})
    latencies = rec.latencies()
    latency = statistics.median(latencies) if latencies else None
    print("context: %.2f Hz, base latency %.1f ms, output latency %.1f ms; %d quanta of %d samples; "
          "%d events in %d posts" % (rec.rate, rec.base_latency * 1000, rec.output_latency * 1000,
                                     len(rec.quanta), rec.quantum, len(rec.events), len(rec.posts)))
    if leads:
        print("lead when taken: least %.1f ms, median %.1f ms" % (min(leads) * 1000 / rec.rate,
                                                                  statistics.median(leads) * 1000 / rec.rate))
    if latencies:
        print("latency over %d posts: median %.1f ms, least %.1f ms, most %.1f ms"
              % (len(latencies), latency * 1000, min(latencies) * 1000, max(latencies) * 1000))
    lag = rec.output_lag()
    if lag is not None:
        print("the output heard the context's frames %.1f ms later at most than at the start" % (lag * 1000))
    delays = []
    first = 0
    for at, n in rec.posts:
        first += n
        delays.append(at - (rec.run_start + rec.events[first - 1][0] * 1000.0 / audio_record.PIT_HZ))
    if delays:
        print("posts after their last event: median %.1f ms, the latest %.1f ms"
              % (statistics.median(delays), max(delays)))
    if late:
        print("%d events taken after their sample was due (the worst %.1f ms), made at %s ms"
              % (len(late), -min(late) * 1000 / rec.rate, late_at[:10]))
    if latency is None or latency >= LATENCY_LIMIT:
        problems.append("latency %s" % ("unmeasured" if latency is None else "%.1f ms" % (latency * 1000)))
    # A dropout is at least a render quantum of frames the device filled.
    if lag is None or lag >= rec.quantum / rec.rate:
        problems.append("the output %s" % ("unmeasured" if lag is None else "ran dry: %.1f ms" % (lag * 1000)))

    recording = os.path.join(scratch, "recording.txt")
    with open(recording, "w") as f:
        f.write("events %d\n" % len(rec.events))
        for e in rec.events:
            f.write("%d %d %d %d %d\n" % e)
        f.write("blocks %d %d\n" % (len(rec.quanta), rec.quantum))
        for frame, sample, taken, before, after in rec.quanta:
            f.write("%d %d %d %d\n" % (sample, taken, before, after))
    pcm_path = os.path.join(scratch, "samples.s16")
    with open(pcm_path, "wb") as f:
        f.write(rec.pcm)
    module = os.path.join(site, "zedov.RAD")
    check = subprocess.run([os.path.join(build, "web_audio_check"), module, recording, pcm_path],
                           capture_output=True, text=True)
    sys.stdout.write(check.stdout)
    sys.stdout.write(check.stderr)
    if check.returncode != 0:
        problems.append("the page's sound is not our render")
    if problems:
        P.fail("; ".join(problems) + " (recording kept in %s)" % scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
