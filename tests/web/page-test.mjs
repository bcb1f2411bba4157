// The page in headless Chromium, served by scripts/serve-web as `make serve-web` serves it: the
// same keys as the native replay give the same events, on a keyboard, on the touch keys and
// by a swipe; the canvas shows the renderer's pixels and fits every window; a tone has its
// pitch and length; a book opened through the file input, with its contents file or without,
// is read, remembered across visits with it, offline too, and forgotten; nothing is asked of
// the server after the page has loaded; the screen's text reaches the accessibility tree; Tab
// moves the focus as on any page; the single file works from the disk. Prints the page's figures for the benchmarks.
// Usage: node page-test.mjs WEB_DIR SERVE_WEB ZORABEL_REPLAY RENDER_FRAME
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";

const [webDir, serveWeb, replay, renderFrame] = process.argv.slice(2);
const buildDir = process.env.ZORABEL_BUILD_DIR;
const screenshots = process.env.ZORABEL_WEB_SCREENSHOTS;  // a folder for the README's pictures
const startTime = "12:00:00.00";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zorabel-web-"));
// What a first visit may download: the single file the page was before it was split.
const firstVisitBudget = 485_000;

// The replay's key names and the keys pressed in the page for them.
const keys = [
  ["down", "ArrowDown"], ["enter", "Enter"], ["pgdn", "PageDown"], ["esc", "Escape"],
  ["shift", "Shift"], ["x", "x"],
];
// The touch keys, by the replay's names.
const touchKeys = { up: "ArrowUp", down: "ArrowDown", pgup: "PageUp", pgdn: "PageDown", home: "Home",
  end: "End", enter: "Enter", esc: "Escape", x: "KeyX" };

function nativeEvents(bookDir, names) {
  const out = execFileSync(replay, ["--time", startTime, ...names], { cwd: bookDir, encoding: "utf8" });
  return out.trim().split("\n").map((line) => JSON.parse(line)).filter((e) => e.event !== "stopped");
}

// Times are the page's real ones. The replay's keys are pressed and let go at once, so it has
// no held keys; the page sees Shift held at the wait its press ended, which the status byte
// shows (bits 0 to 3). The locks (bits 4 to 7) must agree.
function comparable(event) {
  const { time, ...rest } = event;
  if ("flags" in rest) rest.flags &= 0xf0;
  return rest;
}

function bookDirWith(bytes) {
  const dir = fs.mkdtempSync(path.join(work, "book-"));
  fs.writeFileSync(path.join(dir, "tomarind.rnd"), bytes);
  return dir;
}

async function recorded(tab) {
  return (await tab.evaluate(() => Module.zorabelEvents)).map((line) => JSON.parse(line));
}

async function waitForEvents(tab, count) {
  await tab.waitForFunction((n) => window.Module && Module.zorabelEvents && Module.zorabelEvents.length >= n,
    { timeout: 20000 }, count);
}

function compareEvents(web, native, what) {
  assert.equal(web.length, native.length, `${what}: as many events as the replay`);
  for (let i = 0; i < native.length; ++i) {
    assert.deepEqual(comparable(web[i]), comparable(native[i]), `${what}: event ${i + 1}`);
    assert.ok(web[i].time >= 43200 && web[i].time < 43260, `${what}: event ${i + 1} at ${web[i].time}`);
  }
}

// Presses each key of `names` with `pressKey`, each once the reader waits again, and
// compares what the page recorded with the replay's events for the same keys.
async function pressAndCompare(tab, bookDir, names, pressKey, what) {
  const native = nativeEvents(bookDir, names);
  for (const name of names) {
    const before = (await recorded(tab)).length;
    await pressKey(name);
    if (process.env.ZORABEL_WEB_DEBUG) console.log(`${what}: ${name} after ${before} events`);
    await waitForEvents(tab, before + 1);
  }
  await waitForEvents(tab, native.length);
  await new Promise((resolve) => setTimeout(resolve, 300));  // for any event too many
  compareEvents(await recorded(tab), native, what);
  return native;
}

function expectedPixels(screen) {
  return execFileSync(renderFrame, {
    input: [...screen.chars, ...screen.attrs].join("\n") + "\n", maxBuffer: 4 << 20,
  });
}

async function canvasMatchesRenderer(tab, screen) {
  const pixels = Buffer.from(await tab.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, 720, 400).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }), "base64");
  const expected = expectedPixels(screen);
  assert.equal(pixels.length, expected.length);
  assert.ok(pixels.equals(expected), "the canvas shows the renderer's picture");
}

// The screen as the window shows it, in device pixels: the canvas whole inside the viewport,
// the page unscrolled, and each pixel the renderer's scaled by nearest neighbour (exactly the
// pixel of the whole multiple where the scale is whole).
async function screenFitsAndShows(browser, tab, screen, what) {
  const view = await tab.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    const scroller = document.scrollingElement;
    return { left: r.left, top: r.top, width: r.width, height: r.height, innerWidth, innerHeight,
      ratio: devicePixelRatio, scrollWidth: scroller.scrollWidth, scrollHeight: scroller.scrollHeight };
  });
  assert.ok(view.left >= 0 && view.top >= 0 && view.left + view.width <= view.innerWidth &&
    view.top + view.height <= view.innerHeight, `${what}: the screen inside the window: ${JSON.stringify(view)}`);
  assert.ok(view.scrollWidth <= view.innerWidth && view.scrollHeight <= view.innerHeight, `${what}: nothing to scroll`);
  const width = Math.round(view.width * view.ratio);
  const height = Math.round(view.height * view.ratio);
  assert.ok(Math.abs(width / height - 1.8) < 0.02, `${what}: the screen's shape kept, ${width}x${height}`);
  const png = await tab.screenshot({ encoding: "base64" });
  const decoder = await browser.newPage();
  // A scale that is not whole may put the edges a device pixel either way: the picture is
  // looked for within one pixel of where its rectangle says.
  const crop = [Math.round(view.left * view.ratio) - 1, Math.round(view.top * view.ratio) - 1, width + 2, height + 2];
  const shot = Buffer.from(await decoder.evaluate(async (data, [x, y, w, h]) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(x, y, w, h).data;
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return btoa(text);
  }, png, crop), "base64");
  await decoder.close();
  await tab.bringToFront();  // a page behind another has its timers slowed
  const expected = expectedPixels(screen);
  const whole = width % 720 === 0 ? width / 720 : 0;
  const wrongAt = (offsetX, offsetY) => {
    const same = (x, y, sx, sy) => sx >= 0 && sy >= 0 && sx < 720 && sy < 400 &&
      shot.compare(expected, (sy * 720 + sx) * 4, (sy * 720 + sx) * 4 + 3,
        ((y + offsetY) * (width + 2) + x + offsetX) * 4, ((y + offsetY) * (width + 2) + x + offsetX) * 4 + 3) === 0;
    let wrong = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        if (whole) {
          if (!same(x, y, Math.floor(x / whole), Math.floor(y / whole))) ++wrong;
          continue;
        }
        const sx = Math.floor((x + 0.5) * 720 / width);
        const sy = Math.floor((y + 0.5) * 400 / height);
        let near = false;
        for (let dy = -1; dy <= 1 && !near; ++dy)
          for (let dx = -1; dx <= 1 && !near; ++dx) near = same(x, y, sx + dx, sy + dy);
        if (!near) ++wrong;
      }
    }
    return wrong;
  };
  // Whole multiples sit exactly on their rectangle.
  const offsets = whole ? [[1, 1]] : [0, 1, 2].flatMap((y) => [0, 1, 2].map((x) => [x, y]));
  const wrong = Math.min(...offsets.map(([x, y]) => wrongAt(x, y)));
  // Chromium's scaling by a fraction is nearest neighbour but for a few pixels at the
  // rounding's edges; another picture would miss tens of thousands.
  const allowed = whole ? 0 : Math.floor(width * height / 1000);
  assert.ok(wrong <= allowed, `${what}: ${wrong} pixels not the renderer's (scale ${whole || width / 720})`);
  return view;
}

// Square wave: its half periods give the pitch, its samples the length.
function checkTone(tone, event) {
  const { rate, samples } = tone;
  let changes = 0;
  for (let i = 1; i < samples.length; ++i) if (Math.sign(samples[i]) !== Math.sign(samples[i - 1])) ++changes;
  const seconds = samples.length / rate;
  assert.ok(Math.abs(seconds - event.seconds) < 0.003, `tone length ${seconds} s, not ${event.seconds}`);
  const hz = changes / 2 / seconds;
  assert.ok(Math.abs(hz - 1193182 / Math.floor(1193180 / event.hz)) < 5, `tone pitch ${hz} Hz`);
}

// The rows of a screen's text that are not blank, as the live region says them.
const rowsOf = (screen, first, last) => screen.text.slice(first - 1, last).map((row) => row.trimEnd()).filter((row) => row);

async function spoken(tab) {
  return tab.evaluate(() => document.getElementById("spoken").textContent);
}

// The server, as `make serve-web` runs it, on a free port; its log of requests.
async function startServer() {
  const server = spawn(serveWeb, [webDir, "0"], { stdio: ["ignore", "pipe", "pipe"] });
  const log = [];
  readline.createInterface({ input: server.stderr }).on("line", (line) => {
    try { log.push(JSON.parse(line)); } catch { console.error(line); }
  });
  const url = await new Promise((resolve, reject) => {
    server.on("exit", (code) => reject(new Error(`serve-web ended with ${code}`)));
    readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").at(-1)));
  });
  return { server, log, url };
}

async function emulate(tab, width, height, touch) {
  await tab.emulate({ viewport: { width, height, deviceScaleFactor: touch ? 3 : 1, isMobile: touch, hasTouch: touch },
    userAgent: await tab.browser().userAgent() });
}

async function firstVisit(browser, site, sample, sampleDir) {
  const tab = await browser.newPage();
  const policyErrors = [];
  tab.on("console", (message) => { if (/Content.Security.Policy/i.test(message.text())) policyErrors.push(message.text()); });
  await emulate(tab, 1920, 1080, false);
  const loadStart = Date.now();
  await tab.goto(site.url + `?test&time=${startTime}`);
  await waitForEvents(tab, 1);
  const firstFrame = await tab.evaluate(() => Module.zorabelDrawTimes[0]);
  console.log(`bench: first frame ${firstFrame.toFixed(1)} ms after navigation (${Date.now() - loadStart} ms to the first wait)`);

  // Installed for offline use, and installable.
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await tab.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  const cdp = await tab.createCDPSession();
  const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, [], "installable");
  const downloaded = site.log.reduce((sum, request) => sum + request.bytes, 0);
  const paths = [...new Set(site.log.map((request) => request.path))].sort();
  console.log(`bench: a first visit downloads ${downloaded} bytes (${paths.join(" ")})`);
  assert.ok(downloaded <= firstVisitBudget, `a first visit downloads ${downloaded} bytes`);
  assert.ok(site.log.every((request) => request.status === 200 || request.status === 304), "every file there");

  // From here on, the page asks nothing of any server.
  const asked = [];
  tab.on("request", (request) => asked.push(request));
  const served = site.log.length;

  const native = await pressAndCompare(tab, sampleDir, keys.map(([name]) => name), async (name) => {
    await tab.keyboard.press(keys.find(([n]) => n === name)[1]);
  }, "the sample book");
  const screens = native.filter((e) => e.event === "screen");
  await canvasMatchesRenderer(tab, screens.at(-1));
  await screenFitsAndShows(browser, tab, screens.at(-1), "1920x1080");

  const lag = await tab.evaluate(() => {
    const keyTime = Module.zorabelKeyTimes[0];
    return Module.zorabelDrawTimes.find((t) => t >= keyTime) - keyTime;
  });
  console.log(`bench: key press to frame drawn ${lag.toFixed(2)} ms (Down in the menu)`);
  const tones = await tab.evaluate(() => Module.zorabelToneSamples);
  const nativeTones = native.filter((e) => e.event === "tone");
  assert.equal(tones.length, nativeTones.length, "every tone sounded");
  tones.forEach((tone, i) => checkTone(tone, nativeTones[i]));

  // A book of the reader's own, through the file input: the program starts again on it,
  // and it is kept.
  const own = Buffer.alloc(80 * 400, " ");
  for (let record = 0; record < 400; ++record) own.write(`Line ${record + 1} of a book of my own`, record * 80, "latin1");
  const ownDir = bookDirWith(own);
  await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
  const input = await tab.$("#book");
  await input.uploadFile(path.join(ownDir, "tomarind.rnd"));
  await waitForEvents(tab, 1);
  const ownNative = await pressAndCompare(tab, ownDir, ["enter"], () => tab.keyboard.press("Enter"), "a book of one's own");
  await canvasMatchesRenderer(tab, ownNative.filter((e) => e.event === "screen").at(-1));
  await tab.waitForFunction(() => document.body.classList.contains("remembered"));

  // The same book with a contents file of its own, both chosen at once: its menu, as native.
  const tocDir = bookDirWith(own);
  fs.writeFileSync(path.join(tocDir, "tomarind.toc"), '"My first part"\n214\n"My second part"\n300\n');
  await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
  await input.uploadFile(path.join(tocDir, "tomarind.rnd"), path.join(tocDir, "tomarind.toc"));
  await waitForEvents(tab, 1);
  await pressAndCompare(tab, tocDir, ["down", "enter"], async (name) => {
    await tab.keyboard.press(keys.find(([n]) => n === name)[1]);
  }, "a book with its contents file");
  await keptAre(tab, ["tomarind.rnd", "tomarind.toc"], "the book and its contents file kept together");
  // Served from the page's own cache by its service worker, a request goes nowhere.
  const sent = asked.filter((request) => !(request.response() && request.response().fromServiceWorker()));
  assert.deepEqual(sent.map((request) => request.url()), [], "no request after the page has loaded");
  assert.deepEqual(site.log.slice(served), [], "nothing asked of the server after the page has loaded");
  assert.deepEqual(policyErrors, [], "nothing the page's policy refuses");
  return { tab, ownDir, tocDir, sample, screens };
}

// The live region says the selected entry, the page's rows and the closing notice.
async function liveRegionSpeaks(tab, sampleDir) {
  const native = nativeEvents(sampleDir, ["down", "enter", "esc", "esc"]).filter((e) => e.event !== "tone");
  await tab.evaluate(() => {
    Module.zorabelSpoken = [];
    const region = document.getElementById("spoken");
    new MutationObserver(() => Module.zorabelSpoken.push(region.textContent))
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
  const afterKey = async (key, count, expected, what) => {
    await tab.keyboard.press(key);
    await tab.waitForFunction((n) => Module.zorabelSpoken.length >= n, { timeout: 20000 }, count);
    assert.equal(await spoken(tab), expected, `the live region after ${what}`);
  };
  await afterKey("ArrowDown", 1, native[1].text[3].trimEnd(), "Down");
  await afterKey("Enter", 2, rowsOf(native[2], 3, 22).join("\n"), "Enter");
  await afterKey("Escape", 3, native[1].text[3].trimEnd(), "Escape in the page");
  await tab.keyboard.press("Escape");
  const notice = native.find((e) => e.event === "exit");
  const noticeRows = rowsOf(notice, 1, 25).filter((row) => !/PLEASE WAIT/.test(row));
  await tab.waitForFunction((n) => Module.zorabelSpoken.length >= n, { timeout: 20000 }, 4);
  const said = (await tab.evaluate(() => Module.zorabelSpoken[3])).split("\n");
  for (const row of noticeRows) assert.ok(said.includes(row), `the notice says "${row}"`);
  const label = await tab.$eval("#screen", (canvas) => canvas.getAttribute("aria-label"));
  assert.ok(label && label.length > 0, "the canvas is labelled");
  assert.equal(await tab.evaluate(() => document.activeElement.id), "screen", "the reader has the focus");
}

// The page opens with the focus on the reader. Tab moves it to the page's controls, as on any
// web page, and the keys pressed there are theirs, not the reader's; Shift+Tab brings it back.
async function tabMovesTheFocus(browser, site, sampleDir) {
  const tab = await browser.newPage();
  await emulate(tab, 1920, 1080, false);
  await tab.goto(site.url + `?test&time=${startTime}`);
  await waitForEvents(tab, 1);
  const focused = () => tab.evaluate(() => document.activeElement.id);
  assert.equal(await focused(), "screen", "the reader has the focus when the page opens");
  await tab.keyboard.press("Tab");
  assert.equal(await focused(), "book", "Tab moves the focus to the file button");
  await tab.keyboard.press("ArrowDown");
  await tab.keyboard.down("Shift");
  await tab.keyboard.press("Tab");
  await tab.keyboard.up("Shift");
  assert.equal(await focused(), "screen", "Shift+Tab brings the focus back to the reader");
  // Neither Tab nor the key on the file button reached the reader: the screens are the
  // replay's for Down alone.
  await pressAndCompare(tab, sampleDir, ["down"], () => tab.keyboard.press("ArrowDown"), "after Tab and back");
  await tab.close();
}

// The names of the files the page keeps, once they are `names`.
async function keptAre(tab, names, what) {
  const kept = () => tab.evaluate(() => new Promise((resolve) => {
    const request = indexedDB.open("zorabel", 1);
    request.onsuccess = () => {
      const keys = request.result.transaction("files").objectStore("files").getAllKeys();
      keys.onsuccess = () => { request.result.close(); resolve(keys.result.sort()); };
    };
  }));
  let last;
  for (let tries = 0; tries < 200; ++tries) {
    last = await kept();
    if (JSON.stringify(last) === JSON.stringify(names)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(last, names, what);
}

// The book and its contents file are remembered together on the next visit, offline too; a
// book chosen alone or a contents file refused leaves the book without one; "Forget it"
// forgets both.
async function rememberedAndForgotten(tab, ownDir, tocDir, sampleDir) {
  const firstScreen = (dir) => comparable(nativeEvents(dir, [])[0]);
  const visit = async () => {
    await tab.reload();
    await waitForEvents(tab, 1);
    return comparable((await recorded(tab))[0]);
  };
  const open = async (...files) => {
    await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
    await (await tab.$("#book")).uploadFile(...files);
    await waitForEvents(tab, 1);
    return comparable((await recorded(tab))[0]);
  };
  const refusal = () => tab.$eval("#refused", (line) => (line.hidden ? "" : line.textContent));
  assert.deepEqual(await visit(), firstScreen(tocDir), "the book and its contents remembered on the next visit");
  await tab.setOfflineMode(true);
  assert.deepEqual(await visit(), firstScreen(tocDir), "offline, the page, the book and its contents are there");

  assert.deepEqual(await open(path.join(ownDir, "tomarind.rnd")), firstScreen(ownDir), "a book alone: the built-in contents");
  await keptAre(tab, ["tomarind.rnd"], "a book alone forgets the contents file kept");
  assert.deepEqual(await visit(), firstScreen(ownDir), "a book alone, on the next visit");

  const badDir = bookDirWith(fs.readFileSync(path.join(ownDir, "tomarind.rnd")));
  fs.writeFileSync(path.join(badDir, "tomarind.toc"), '"My first part"\n99\n');
  assert.deepEqual(await open(path.join(badDir, "tomarind.rnd"), path.join(badDir, "tomarind.toc")),
    firstScreen(ownDir), "a refused contents file: the built-in contents");
  assert.match(await refusal(), /^The contents file was refused: \S*tomarind\.toc: line 2: /, "the refusal told");
  await keptAre(tab, ["tomarind.rnd"], "a refused contents file is not kept");
  assert.deepEqual(await visit(), firstScreen(ownDir), "a refused contents file, on the next visit");
  assert.equal(await refusal(), "", "a refusal told once");

  await open(path.join(tocDir, "tomarind.rnd"), path.join(tocDir, "tomarind.toc"));
  await keptAre(tab, ["tomarind.rnd", "tomarind.toc"], "the pair kept again");
  await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
  await tab.click("#forget");
  await waitForEvents(tab, 1);
  assert.deepEqual(comparable((await recorded(tab))[0]), firstScreen(sampleDir), "forgotten: the sample book and its contents again");
  // The sample book, made anew in the page's files, reads as the replay's.
  await pressAndCompare(tab, sampleDir, ["enter"], () => tab.keyboard.press("Enter"), "the sample book after forgetting");
  await keptAre(tab, [], "both forgotten");
  assert.deepEqual(await visit(), firstScreen(sampleDir), "forgotten on the next visit too");
  await tab.setOfflineMode(false);
}

// A window of each size: the screen fits, and on a touch screen the keys and a swipe are the
// keyboard's presses.
async function windows(browser, site, sampleDir, sampleScreen) {
  const sizes = [
    { width: 600, height: 400, touch: false, name: "desktop-600x400" },
    { width: 390, height: 844, touch: true, name: "phone-portrait" },
    { width: 844, height: 390, touch: true, name: "phone-landscape" },
  ];
  for (const size of sizes) {
    const what = `${size.width}x${size.height}${size.touch ? " touch" : ""}`;
    const tab = await browser.newPage();
    await emulate(tab, size.width, size.height, size.touch);
    await tab.goto(site.url + `?test&time=${startTime}`);
    await waitForEvents(tab, 1);
    await screenFitsAndShows(browser, tab, sampleScreen, what);
    const keysShown = await tab.$eval("#keys", (row) => row.offsetHeight > 0);
    assert.equal(keysShown, size.touch, `${what}: the touch keys ${size.touch ? "shown" : "hidden"}`);
    if (screenshots) await tab.screenshot({ path: path.join(screenshots, `web-${size.name}.png`) });
    if (size.touch && size.height > size.width) {
      const names = ["down", "enter", "pgdn", "end", "home", "pgup", "up", "x", "esc"];
      await pressAndCompare(tab, sampleDir, names, (name) => tab.tap(`#keys [data-code="${touchKeys[name]}"]`), `${what}: the touch keys`);
      const sizes = await tab.$$eval("#keys button", (buttons) => buttons.map((b) => [b.offsetWidth, b.offsetHeight]));
      assert.ok(sizes.every(([w, h]) => w >= 44 && h >= 44), `${what}: keys for a thumb: ${JSON.stringify(sizes)}`);
    } else if (size.touch) {
      // Up the screen by rows, each once the reader waits again (it drops keys typed
      // while it is busy, as it does a keyboard's): a press of Down for each.
      const box = await tab.$eval("#screen", (canvas) => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
      const x = box[0] + box[2] / 2;
      const y = box[1] + box[3] * 0.8;
      const row = box[3] / 25;
      await tab.touchscreen.touchStart(x, y);
      // The browser holds back moves within its slop of about 15 pixels, as on a phone.
      for (const [presses, rows] of [[1, 1.7], [2, 2.5]]) {
        await tab.touchscreen.touchMove(x, y - rows * row);
        await waitForEvents(tab, 1 + presses);
      }
      await tab.touchscreen.touchEnd();
      await new Promise((resolve) => setTimeout(resolve, 300));  // for any event too many
      compareEvents(await recorded(tab), nativeEvents(sampleDir, ["down", "down"]), `${what}: a swipe`);
    }
    await tab.close();
  }
}

// Opened from the disk: index.html gives way to the single file, which runs as served.
async function fromTheDisk(browser, sampleDir) {
  const tab = await browser.newPage();
  await tab.goto(pathToFileURL(path.join(webDir, "index.html")).href + `?test&time=${startTime}`);
  await waitForEvents(tab, 1);
  assert.ok(tab.url().includes("/zorabel.html?test"), "from the disk, the single file");
  await pressAndCompare(tab, sampleDir, ["down"], () => tab.keyboard.press("ArrowDown"), "the single file");
  await tab.close();
}

async function main() {
  const sample = fs.readFileSync(path.join(buildDir, "sample", "tomarind.rnd"));
  const sampleDir = bookDirWith(sample);
  const site = await startServer();
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, "profile-")),
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--force-color-profile=srgb",
      ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
  });
  try {
    const { tab, ownDir, tocDir, screens } = await firstVisit(browser, site, sample, sampleDir);
    await rememberedAndForgotten(tab, ownDir, tocDir, sampleDir);
    await liveRegionSpeaks(tab, sampleDir);
    await tab.close();
    await tabMovesTheFocus(browser, site, sampleDir);
    await windows(browser, site, sampleDir, screens[0]);
    await fromTheDisk(browser, sampleDir);
  } finally {
    await browser.close();
    site.server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log("the page behaves as the native program, in every window");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
