// Linked before the game's own JavaScript (--pre-js).
// SDL's audio asks the runtime to resume its AudioContext once the player touches the page
// (browsers keep sound off until then); this emcc's runtime lacks that helper.
function autoResumeAudioContext(ctx, elements) {
  if (!elements) elements = [document, document.getElementById('canvas')];
  ['keydown', 'mousedown', 'touchstart', 'touchend', 'pointerup'].forEach(function (event) {
    elements.forEach(function (element) {
      if (element) {
        element.addEventListener(event, function () {
          if (ctx.state === 'suspended') ctx.resume();
        }, { once: true });
      }
    });
  });
}

// SDL's audio calls its C callback through dynCall, which this runtime leaves out too (the
// callbacks it makes take no 64-bit arguments, so the table entry is called as it is).
function dynCall(sig, ptr, args) {
  return wasmTable.get(ptr).apply(null, args || []);
}
