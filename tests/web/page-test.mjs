// The page in headless Chromium: the same keys as the native replay give the same events,
// the canvas shows the renderer's pixels, a tone has its pitch and length, and a book opened
// through the file input is read. Prints the page's figures for the benchmarks.
// Usage: node page-test.mjs PAGE ZORABEL_REPLAY RENDER_FRAME
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import assert from "node:assert/strict";
import puppeteer from "puppeteer-core";

const [page, replay, renderFrame] = process.argv.slice(2);
const buildDir = process.env.ZORABEL_BUILD_DIR;
const startTime = "12:00:00.00";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zorabel-web-"));

// The replay's key names and the keys pressed in the page for them.
const keys = [
  ["down", "ArrowDown"], ["enter", "Enter"], ["pgdn", "PageDown"], ["esc", "Escape"],
  ["shift", "Shift"], ["x", "x"],
];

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
  await tab.waitForFunction((n) => Module.zorabelEvents.length >= n, { timeout: 20000 }, count);
}

function compareEvents(web, native, what) {
  assert.equal(web.length, native.length, `${what}: as many events as the replay`);
  for (let i = 0; i < native.length; ++i) {
    assert.deepEqual(comparable(web[i]), comparable(native[i]), `${what}: event ${i + 1}`);
    assert.ok(web[i].time >= 43200 && web[i].time < 43260, `${what}: event ${i + 1} at ${web[i].time}`);
  }
}

async function canvasMatchesRenderer(tab, screen) {
  const pixels = Buffer.from(await tab.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, 720, 400).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }), "base64");
  const expected = execFileSync(renderFrame, {
    input: [...screen.chars, ...screen.attrs].join("\n") + "\n", maxBuffer: 4 << 20,
  });
  assert.equal(pixels.length, expected.length);
  assert.ok(pixels.equals(expected), "the canvas shows the renderer's picture");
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

async function main() {
  const sample = fs.readFileSync(path.join(buildDir, "sample", "tomarind.rnd"));
  const native = nativeEvents(bookDirWith(sample), keys.map(([name]) => name));
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, "profile-")),
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
  });
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 800, height: 560 });
    const url = pathToFileURL(page).href + `?test&time=${startTime}`;
    const loadStart = Date.now();
    await tab.goto(url);
    await waitForEvents(tab, 1);
    const firstFrame = await tab.evaluate(() => Module.zorabelDrawTimes[0]);
    console.log(`bench: page ${fs.statSync(page).size} bytes; first frame ${firstFrame.toFixed(1)} ms after navigation (${Date.now() - loadStart} ms to the first wait)`);

    for (const [, key] of keys) {
      const before = (await recorded(tab)).length;
      await tab.keyboard.press(key);
      await waitForEvents(tab, before + 1);
    }
    await waitForEvents(tab, native.length);
    await new Promise((resolve) => setTimeout(resolve, 300));
    const web = await recorded(tab);
    if (process.env.ZORABEL_WEB_DEBUG) console.log(web.map((e) => `${e.event} ${e.at} ${e.time}`).join("\n"));
    compareEvents(web, native, "the sample book");
    await canvasMatchesRenderer(tab, web.filter((e) => e.event === "screen").at(-1));

    const lag = await tab.evaluate(() => {
      const keyTime = Module.zorabelKeyTimes[0];
      return Module.zorabelDrawTimes.find((t) => t >= keyTime) - keyTime;
    });
    console.log(`bench: key press to frame drawn ${lag.toFixed(2)} ms (Down in the menu)`);
    const tones = await tab.evaluate(() => Module.zorabelToneSamples);
    const nativeTones = native.filter((e) => e.event === "tone");
    assert.equal(tones.length, nativeTones.length, "every tone sounded");
    tones.forEach((tone, i) => checkTone(tone, nativeTones[i]));

    // A book of the reader's own, through the file input: the program starts again on it.
    const own = Buffer.alloc(80 * 400, " ");
    for (let record = 0; record < 400; ++record) own.write(`Line ${record + 1} of a book of my own`, record * 80, "latin1");
    const ownDir = bookDirWith(own);
    const ownNative = nativeEvents(ownDir, ["enter"]);
    await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
    const input = await tab.$("#book");
    await input.uploadFile(path.join(ownDir, "tomarind.rnd"));
    await waitForEvents(tab, 1);
    await tab.keyboard.press("Enter");
    await waitForEvents(tab, ownNative.length);
    const ownWeb = await recorded(tab);
    compareEvents(ownWeb, ownNative, "a book of one's own");
    await canvasMatchesRenderer(tab, ownWeb.filter((e) => e.event === "screen").at(-1));

    // The same book with a contents file of its own, both chosen at once: its menu, as native.
    fs.writeFileSync(path.join(ownDir, "tomarind.toc"), '"My first part"\n214\n"My second part"\n300\n');
    const tocNative = nativeEvents(ownDir, ["down", "enter"]);
    await tab.evaluate(() => { Module.zorabelEvents.length = 0; });
    await input.uploadFile(path.join(ownDir, "tomarind.rnd"), path.join(ownDir, "tomarind.toc"));
    await waitForEvents(tab, 1);
    await tab.keyboard.press("ArrowDown");
    await waitForEvents(tab, 2);
    await tab.keyboard.press("Enter");
    await waitForEvents(tab, tocNative.length);
    compareEvents(await recorded(tab), tocNative, "a book with its contents file");
    if (process.env.ZORABEL_WEB_SCREENSHOT) await tab.screenshot({ path: process.env.ZORABEL_WEB_SCREENSHOT });
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log("the page behaves as the native program");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
