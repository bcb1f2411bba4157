// The page around the reader: the canvas fitted to the window, the keys for a finger, the
// books kept in this browser, the screen's text for screen readers, and Module, which the
// program compiled to WebAssembly (zorabel.js) reads.
"use strict";
(() => {
  // Opened from the disk, the page cannot fetch its WebAssembly: the page in one file can.
  if (location.protocol === "file:" && typeof zorabelWasm !== "string") {
    location.replace("zorabel.html" + location.search);
    return;
  }
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const body = document.body;
  const bookDirectory = "/book";
  const contentsPath = bookDirectory + "/tomarind.toc";
  // The test mode: ?test, with the replay's start time (time=HH:MM:SS.CC) and flags=N.
  const query = new URLSearchParams(location.search);
  const testMode = query.has("test");
  function startTime() {
    const m = /^(\d\d):([0-5]\d):([0-5]\d)(?:\.(\d\d))?$/.exec(query.get("time") || "");
    if (!m || Number(m[1]) > 23) return -1;
    return ((Number(m[1]) * 60 + Number(m[2])) * 60 + Number(m[3])) * 100 + Number(m[4] || 0);
  }
  const flags = Number(query.get("flags") || 0);
  const sources = [];
  let audioOrigin = 0;
  const served = location.protocol === "http:" || location.protocol === "https:";

  // Over HTTP the WebAssembly streams in from the start, beside the scripts; the single file
  // carries it inside.
  const wasmResponse = served && typeof zorabelWasm !== "string" ? fetch("zorabel.wasm") : null;

  // The books the reader opened, kept in this browser by their file names.
  const shelf = openShelf();
  function openShelf() {
    if (!window.indexedDB) return Promise.resolve(null);
    return new Promise((resolve) => {
      const request = indexedDB.open("zorabel", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("files", { keyPath: "name" });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }
  function onShelf(mode, work) {
    return shelf.then((db) => new Promise((resolve) => {
      if (!db) return resolve(null);
      const transaction = db.transaction("files", mode);
      const result = work(transaction.objectStore("files"));
      transaction.oncomplete = () => resolve(result.result);
      transaction.onerror = transaction.onabort = () => resolve(null);
    })).catch(() => null);
  }
  const rememberedFiles = onShelf("readonly", (files) => files.getAll()).then((all) => all || []);
  // A book and its contents file are kept together: a book kept without one drops the one
  // kept before, which was the other book's.
  const rememberBook = (book, contents) => onShelf("readwrite", (files) => {
    if (book) files.put({ name: "tomarind.rnd", bytes: book });
    return contents ? files.put({ name: "tomarind.toc", bytes: contents }) : files.delete("tomarind.toc");
  });
  const forgetContents = () => onShelf("readwrite", (files) => files.delete("tomarind.toc"));
  const forgetAll = () => onShelf("readwrite", (files) => files.clear());

  // The screen fits whole inside the window: a whole multiple of device pixels when at least
  // its own size fits, every pixel square and crisp; smaller, scaled down keeping its shape.
  // Whole device pixels for its place too, so the multiple stays exact.
  const reader = document.getElementById("reader");
  const below = ["keys", "ended", "books", "refused"].map((id) => document.getElementById(id));
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const others = below.reduce((sum, element) => sum + element.offsetHeight, 0);
    const room = Math.max(0, window.innerHeight - others);
    const fitting = Math.min(window.innerWidth * ratio / 720, room * ratio / 400);
    const scale = Math.floor(fitting) >= ratio ? Math.floor(fitting) : fitting;
    const width = Math.floor(720 * scale) / ratio;
    const height = Math.floor(400 * scale) / ratio;
    const onDevice = (css) => Math.max(0, Math.round(css * ratio) / ratio);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    canvas.style.marginLeft = onDevice((window.innerWidth - width) / 2) + "px";
    reader.style.top = onDevice((window.innerHeight - height - others) / 2) + "px";
  }
  const coarse = window.matchMedia("(pointer: coarse)");
  function showTouchKeys() {
    body.classList.toggle("touch", coarse.matches);
    fit();
  }
  coarse.addEventListener("change", showTouchKeys);
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  showTouchKeys();
  canvas.focus();

  // Browsers sound only after a gesture: the audio starts at the first key press. This
  // listener runs before the reader's own, which may sound a tone for the same key.
  window.addEventListener("keydown", (event) => {
    Module.zorabelAltGraph = event.getModifierState("AltGraph");
    if (!Module.zorabelAudio && window.AudioContext) Module.zorabelAudio = new AudioContext();
    if (Module.zorabelAudio && Module.zorabelAudio.state === "suspended") Module.zorabelAudio.resume();
    if (testMode) Module.zorabelKeyTimes.push(performance.now());
  }, true);

  // A touch key or a swipe is the key press a keyboard gives: the same events, to the same
  // listeners.
  function press(code, key) {
    for (const type of ["keydown", "keyup"])
      window.dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true }));
  }
  for (const button of document.querySelectorAll("#keys button"))
    button.addEventListener("click", () => press(button.dataset.code, button.dataset.key));
  // A swipe moves a line for each row's height the finger travels: up gives Down, as a
  // page follows the finger.
  let swipeY = null;
  canvas.addEventListener("touchstart", (event) => {
    swipeY = event.touches.length === 1 ? event.touches[0].clientY : null;
  }, { passive: true });
  canvas.addEventListener("touchmove", (event) => {
    event.preventDefault();
    if (swipeY === null || event.touches.length !== 1) return;
    const step = Math.max(8, canvas.getBoundingClientRect().height / 25);
    const y = event.touches[0].clientY;
    for (; y <= swipeY - step; swipeY -= step) press("ArrowDown", "ArrowDown");
    for (; y >= swipeY + step; swipeY += step) press("ArrowUp", "ArrowUp");
  }, { passive: false });
  canvas.addEventListener("touchend", () => { swipeY = null; });

  function showRemembered(remembered) {
    body.classList.toggle("remembered", remembered);
    fit();
  }
  const refused = document.getElementById("refused");
  function showRefused(problem) {
    refused.textContent = problem ? "The contents file was refused: " + problem : "";
    refused.hidden = !problem;
    fit();
  }
  // A book, its contents file (a name ending in .toc), or both together. A book chosen
  // without one drops the contents file of the book before it. They are kept before the
  // reader starts again, so that a refusal it finds drops the contents file kept.
  function openBook(fileList) {
    const files = Array.from(fileList || []);
    const contents = files.find((file) => /\.toc$/i.test(file.name));
    const book = files.find((file) => file !== contents);
    if ((!book && !contents) || !Module.zorabelHost) return;
    const read = (file) => (file ? file.arrayBuffer() : Promise.resolve(null));
    Promise.all([read(book), read(contents)]).then(([bookBytes, contentsBytes]) => {
      if (bookBytes) FS.writeFile(bookDirectory + "/tomarind.rnd", new Uint8Array(bookBytes));
      if (contentsBytes) FS.writeFile(contentsPath, new Uint8Array(contentsBytes));
      else if (FS.analyzePath(contentsPath).exists) FS.unlink(contentsPath);
      showRefused("");
      const kept = rememberBook(bookBytes, contentsBytes);
      Module._zorabel_restart(Module.zorabelHost);
      return kept.then((done) => showRemembered(done !== null));
    }).catch((error) => alert("The book could not be read: " + error));
  }
  function forgetBooks() {
    forgetAll().then(() => {
      for (const name of FS.readdir(bookDirectory))
        if (name !== "." && name !== "..") FS.unlink(bookDirectory + "/" + name);
      document.getElementById("book").value = "";
      showRefused("");
      showRemembered(false);
      Module._zorabel_restart(Module.zorabelHost);
    });
  }

  const spoken = document.getElementById("spoken");
  const screenText = document.getElementById("screen-text");
  window.Module = {
    canvas,
    zorabelPage: { test: testMode, time: startTime(), flags: Number.isInteger(flags) && flags >= 0 && flags < 256 ? flags : 0 },
    zorabelEvents: [],
    zorabelKeyTimes: [],
    zorabelDrawTimes: [],
    zorabelToneSamples: [],
    // The remembered books are in the program's files before it starts.
    preRun: [() => {
      Module.addRunDependency("remembered books");
      rememberedFiles.then((files) => {
        FS.mkdir(bookDirectory);
        for (const file of files) FS.writeFile(bookDirectory + "/" + file.name, new Uint8Array(file.bytes));
        showRemembered(files.length > 0);
        Module.removeRunDependency("remembered books");
      });
    }],
    zorabelDraw(pixels, width, height) {
      // The program's own pixels, copied once, by the canvas.
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
      if (!performance.getEntriesByName("zorabel-first-frame").length) performance.mark("zorabel-first-frame");
      if (testMode) Module.zorabelDrawTimes.push(performance.now());
    },
    zorabelText(screen, news) {
      screenText.textContent = screen;
      spoken.textContent = news;
    },
    zorabelReady(host) {
      Module.zorabelHost = host;
      // Each control gives the focus back to the reader once it has done its work.
      document.getElementById("book").addEventListener("change", (event) => {
        openBook(event.target.files);
        canvas.focus();
      });
      document.getElementById("again").addEventListener("click", () => {
        Module._zorabel_restart(host);
        canvas.focus();
      });
      document.getElementById("forget").addEventListener("click", () => {
        forgetBooks();
        canvas.focus();
      });
      document.addEventListener("dragover", (event) => {
        event.preventDefault();
        body.classList.add("dropping");
      });
      document.addEventListener("dragleave", () => body.classList.remove("dropping"));
      document.addEventListener("drop", (event) => {
        event.preventDefault();
        body.classList.remove("dropping");
        openBook(event.dataTransfer.files);
      });
    },
    // The reader refused the contents file: it is told under the screen and dropped, here
    // and from the books kept, so the book reads with the built-in contents.
    zorabelRefused(problem) {
      showRefused(problem);
      FS.unlink(contentsPath);
      forgetContents();
    },
    zorabelEnded(ended) {
      document.getElementById("ended").style.visibility = ended ? "visible" : "hidden";
    },
    // One tone's samples, placed on the audio clock where its run of tones puts them.
    zorabelPlay(samples, startSample, newRun, delaySeconds) {
      const audio = Module.zorabelAudio;
      const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
      if (testMode) Module.zorabelToneSamples.push({ rate: audio.sampleRate, samples: Array.from(channel) });
      if (newRun) audioOrigin = audio.currentTime + delaySeconds + 0.02 - startSample / audio.sampleRate;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.onended = () => sources.splice(sources.indexOf(source), 1);
      sources.push(source);
      source.start(Math.max(audio.currentTime, audioOrigin + startSample / audio.sampleRate));
    },
    zorabelSilence() {
      for (const source of sources.splice(0)) source.stop();
    },
  };
  if (typeof zorabelWasm === "string") {
    // A plain loop: Uint8Array.from with a function per byte took a third of the first frame.
    const text = atob(zorabelWasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    Module.wasmBinary = bytes;
  } else if (wasmResponse) {
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiateStreaming(wasmResponse, imports)
        .then((result) => receive(result.instance, result.module))
        .catch((error) => console.error("The reader could not start: " + error));
      return {};
    };
  }
  if (served && "serviceWorker" in navigator)
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
})();
