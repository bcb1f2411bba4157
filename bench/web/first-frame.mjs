// The web page's first frame against a plain text page holding the same book, on the same
// server (scripts/serve-web), each visited afresh (a new browser profile) in headless
// Chromium: the page's first frame drawn on its screen, the text page's first contentful
// paint, after navigation; the median of the runs, and their ratio against the goal. Then the
// same two opened from the disk: the page in one file (zorabel.html) and the text page.
// Usage: node first-frame.mjs WEB_DIR SERVE_WEB BOOK_TEXT [RUNS]
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { pathToFileURL } from "node:url";
import { launchChromium } from "./chromium.mjs";

const [webDir, serveWeb, bookText, runsText] = process.argv.slice(2);
const runs = Number(runsText || 7);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zorabel-bench-web-"));
const site = path.join(work, "site");
fs.cpSync(webDir, site, { recursive: true });
const escaped = fs.readFileSync(bookText, "utf8").replace(/&/g, "&amp;").replace(/</g, "&lt;");
fs.writeFileSync(path.join(site, "book.html"), `<!doctype html><html lang="en"><head><meta charset="utf-8">` +
  `<meta name="viewport" content="width=device-width, initial-scale=1"><title>the book</title></head>` +
  `<body style="background:#000;color:#aaa"><pre>${escaped}</pre></body></html>`);

const server = spawn(serveWeb, [site, "0"], { stdio: ["ignore", "pipe", "ignore"] });
const url = await new Promise((resolve) =>
  readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").at(-1))));

async function firstPaint(address) {
  const browser = await launchChromium(fs.mkdtempSync(path.join(work, "profile-")));
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1280, height: 800 });
    await tab.goto(address);
    return await tab.evaluate(() => new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const frame = list.getEntriesByName("zorabel-first-frame")[0];
        if (frame) resolve(frame.startTime);
      }).observe({ type: "mark", buffered: true });
      if (!document.getElementById("screen")) {
        new PerformanceObserver((list) => {
          const paint = list.getEntriesByName("first-contentful-paint")[0];
          if (paint) resolve(paint.startTime);
        }).observe({ type: "paint", buffered: true });
      }
    }));
  } finally {
    await browser.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(1)}-${Math.max(...values).toFixed(1)}`;
// Visits in turns, so that the machine's load weighs on both alike.
async function compare(pageAddress, textAddress) {
  const page = [];
  const text = [];
  for (let run = 0; run < runs; ++run) {
    page.push(await firstPaint(pageAddress));
    text.push(await firstPaint(textAddress));
  }
  return { page, text, ratio: median(page) / median(text) };
}

const served = await compare(url, url + "book.html");
server.kill();
const disk = await compare(pathToFileURL(path.join(site, "zorabel.html")).href,
  pathToFileURL(path.join(site, "book.html")).href);
fs.rmSync(work, { recursive: true, force: true });
const figures = ({ page, text }, pageName) => `${pageName} ${median(page).toFixed(1)} ms (${range(page)}), ` +
  `a plain text page of the same book ${median(text).toFixed(1)} ms (${range(text)})`;
console.log(`first frame, median of ${runs} first visits: ${figures(served, "the page")}: ` +
  `ratio ${served.ratio.toFixed(3)} (at most 1.00: ${served.ratio <= 1 ? "MET" : "NOT MET"})`);
console.log(`  from the disk: ${figures(disk, "the single file")}: ratio ${disk.ratio.toFixed(3)}`);
