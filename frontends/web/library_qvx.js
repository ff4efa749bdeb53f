// The browser front-end's imports: what the program's machine asks of the
// page. The page (site/qvxapp-page.js) fills Module.qvxPage with the
// receivers before main starts.
mergeInto(LibraryManager.library, {
  // Sleeps `ms` milliseconds without blocking the page: Asyncify unwinds the
  // program's stack and the browser runs its events meanwhile. An input
  // event ends the sleep early (Module.qvxWake).
  qvx_host_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      var wake = function() {
        if (done) return;
        done = true;
        clearTimeout(timer);
        Module.qvxWake = null;
        wakeUp();
      };
      timer = setTimeout(wake, Math.max(0, Math.ceil(ms)));
      Module.qvxWake = wake;
    });
  },

  // After the program's end: sleeps `ms` milliseconds as qvx_host_sleep
  // does, and answers 1 while the page still shows this run, 0 once it has
  // let it go (Module.qvxRetired: a new run has the canvas).
  qvx_host_showing: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (Module.qvxRetired) { wakeUp(0); return; }
      setTimeout(function() { wakeUp(Module.qvxRetired ? 0 : 1); }, Math.max(0, Math.ceil(ms)));
    });
  },

  // The program has ended: its stack is unwound and never resumed.
  qvx_host_halt: function() {
    return Asyncify.handleSleep(function() { Module.qvxWake = null; });
  },

  // The 720x400 RGBA picture at `rgba`, of which pixel rows [top, bottom)
  // changed.
  qvx_host_frame: function(rgba, top, bottom) {
    var rowBytes = 720 * 4;
    Module.qvxPage.frame(HEAPU8.subarray(rgba + top * rowBytes, rgba + bottom * rowBytes), top, bottom);
  },

  // The program ended with `code`; `report` is the run-time error report
  // (empty for none).
  qvx_host_ended: function(code, report) {
    Module.qvxPage.ended(code, UTF8ToString(report));
  },
});
