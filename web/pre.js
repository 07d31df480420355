// Linked before the game's own JavaScript (--pre-js).
// SDL's audio asks the runtime to resume its AudioContext once the player touches the page;
// the game plays its own sound (below), so this only has to exist.
function autoResumeAudioContext(ctx, elements) {}

// SDL's audio calls its C callback through dynCall, which this runtime leaves out too (the
// callbacks it makes take no 64-bit arguments, so the table entry is called as it is).
function dynCall(sig, ptr, args) {
  return wasmTable.get(ptr).apply(null, args || []);
}

// The game's sound (engine/platform/WebAudio.cpp hands over each game frame's mono samples
// at 44100 Hz). A short queue between the game's clock and the sound card's: playing starts
// once 50 ms are waiting, a queue longer than 250 ms drops its oldest samples, an empty one
// plays silence until it has 50 ms again. The same class runs inside the AudioWorklet.
class LsSoundQueue {
  constructor(outRate) {
    this.buf = new Float32Array(32768);
    this.w = 0;             // samples written, ever
    this.r = 0;             // the read position (fractional when the card's rate differs)
    this.step = 44100 / outRate;
    this.playing = false;
    this.hidden = false;
    this.sounding = 0;      // output frames with sound in them
    this.soundingHidden = 0;
  }
  push(s) {
    const cap = this.buf.length, n = Math.min(s.length, cap);
    for (let i = s.length - n; i < s.length; i++) this.buf[this.w++ % cap] = s[i];
    if (this.w - this.r > 11025) this.r = this.w - 4410;
  }
  clear() {
    this.r = this.w;
    this.playing = false;
  }
  fill(outs) {
    const out = outs[0], n = out.length, cap = this.buf.length;
    let heard = 0;
    if (!this.playing && this.w - this.r >= 2205) this.playing = true;
    for (let i = 0; i < n; i++) {
      let v = 0;
      if (this.playing) {
        if (this.w - this.r < 2) {
          this.playing = false;
        } else {
          const k = Math.floor(this.r), f = this.r - k;
          v = this.buf[k % cap] * (1 - f) + this.buf[(k + 1) % cap] * f;
          this.r += this.step;
          if (v > 1e-4 || v < -1e-4) heard++;
        }
      }
      out[i] = v;
    }
    for (let c = 1; c < outs.length; c++) outs[c].set(out);
    this.sounding += heard;
    if (this.hidden) this.soundingHidden += heard;
  }
}

(function () {
  if (typeof window === 'undefined' || typeof document === 'undefined') return;
  let ctx = null, queue = null, node = null, open = false;
  // What the page's tests look at: output frames with sound, and those while hidden.
  const stats = (Module.lsAudioStats = { sounding: 0, soundingHidden: 0, worklet: false });

  const workletSource = LsSoundQueue.toString() + `
class LsPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.q = new LsSoundQueue(sampleRate);
    this.calls = 0;
    this.port.onmessage = (e) => {
      const d = e.data;
      if (d.samples) this.q.push(d.samples);
      if (d.clear) this.q.clear();
      if ('hidden' in d) this.q.hidden = d.hidden;
    };
  }
  process(inputs, outputs) {
    this.q.fill(outputs[0]);
    if (++this.calls % 32 === 0) this.port.postMessage({ sounding: this.q.sounding, soundingHidden: this.q.soundingHidden });
    return true;
  }
}
registerProcessor('ls-player', LsPlayer);
`;

  function start() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    try {
      ctx = new AC({ sampleRate: 44100, latencyHint: 'interactive' });
    } catch (e) {
      ctx = new AC();  // a browser without a choice of rate: the queue converts
    }
    if (ctx.audioWorklet && typeof AudioWorkletNode === 'function') {
      const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
      ctx.audioWorklet.addModule(url).then(() => {
        node = new AudioWorkletNode(ctx, 'ls-player', { numberOfInputs: 0, outputChannelCount: [2] });
        node.port.onmessage = (e) => {
          stats.sounding = e.data.sounding;
          stats.soundingHidden = e.data.soundingHidden;
        };
        node.port.postMessage({ hidden: document.hidden });
        node.connect(ctx.destination);
        stats.worklet = true;
      }, (e) => console.error('sound: the audio worklet did not load: ' + e));
    } else {
      // Older browsers: the deprecated script processor, fed from the same queue.
      queue = new LsSoundQueue(ctx.sampleRate);
      queue.hidden = document.hidden;
      node = ctx.createScriptProcessor(1024, 0, 2);
      node.onaudioprocess = (e) => {
        const b = e.outputBuffer, outs = [];
        for (let c = 0; c < b.numberOfChannels; c++) outs.push(b.getChannelData(c));
        queue.fill(outs);
        stats.sounding = queue.sounding;
        stats.soundingHidden = queue.soundingHidden;
      };
      node.connect(ctx.destination);
    }
  }

  // Browsers let sound start only on a touch, and may suspend it again later (another app
  // took the speaker, the tablet slept): every touch starts or resumes it.
  function touched() {
    if (!open || document.hidden) return;
    // A full-screen request on the same tap may have used up the tap's activation; the page
    // having been touched at all is what lets sound start.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    if (!ctx) start();
    else if (ctx.state !== 'running' && ctx.state !== 'closed') ctx.resume().catch(() => {});
  }
  ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach((t) => window.addEventListener(t, touched, true));

  // A hidden page is silent at once (what was queued is dropped, the card stops); the game
  // stops its frames too, so the sound goes on where it was when the page shows again.
  function visibility() {
    const hidden = document.hidden;
    if (node && node.port) node.port.postMessage({ hidden, clear: true });
    if (queue) {
      queue.hidden = hidden;
      queue.clear();
    }
    if (!ctx || ctx.state === 'closed') return;
    if (hidden) ctx.suspend().catch(() => {});
    else ctx.resume().catch(() => {});
  }
  document.addEventListener('visibilitychange', visibility);

  Module.lsAudioContext = () => ctx;  // for the page's tests
  Module.lsAudioOpen = () => { open = true; };
  Module.lsAudioClose = () => {
    open = false;
    if (ctx) ctx.close().catch(() => {});
    ctx = node = queue = null;
  };
  Module.lsAudioPush = (samples) => {
    if (!ctx || ctx.state !== 'running' || document.hidden) return;
    if (queue) queue.push(samples);
    else if (node) node.port.postMessage({ samples: samples.slice() });
  };
})();
