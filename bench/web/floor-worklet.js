'use strict';
// Silence: the output starts zeroed.
registerProcessor('silence', class extends AudioWorkletProcessor {
  process() { return true; }
});
