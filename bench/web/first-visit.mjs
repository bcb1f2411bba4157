// What a visitor downloads on a first visit to the page served by scripts/serve-web, in a new
// Chromium profile: every response body the server sent until the page has drawn its first
// frame and its service worker has kept the page for offline use, as sent and as gzip
// (level 9) would send it, against the budgets.
// Usage: node first-visit.mjs WEB_DIR SERVE_WEB
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import zlib from "node:zlib";
import { launchChromium } from "./chromium.mjs";

const [webDir, serveWeb] = process.argv.slice(2);
const budget = { sent: 485_000, gzip: 152_000 };
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zorabel-bench-visit-"));

const server = spawn(serveWeb, [webDir, "0"], { stdio: ["ignore", "pipe", "pipe"] });
const log = [];
readline.createInterface({ input: server.stderr }).on("line", (line) => {
  try { log.push(JSON.parse(line)); } catch { /* not a request */ }
});
const url = await new Promise((resolve) =>
  readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").at(-1))));

const browser = await launchChromium(path.join(work, "profile"));
try {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1280, height: 800 });
  await tab.goto(url);
  await tab.waitForFunction(() => performance.getEntriesByName("zorabel-first-frame").length > 0);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await tab.waitForFunction(() => navigator.serviceWorker.controller !== null);
  // Until the server has had nothing asked of it for a while.
  for (let seen = -1; seen !== log.length;) {
    seen = log.length;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
} finally {
  await browser.close();
  server.kill();
}

const fileOf = (request) => {
  const name = decodeURIComponent(new URL(request.path, "http://host").pathname).slice(1);
  return path.join(webDir, name === "" || name.endsWith("/") ? name + "index.html" : name);
};
const bodies = log.filter((request) => request.bytes > 0);
const sent = bodies.reduce((sum, request) => sum + request.bytes, 0);
const gzip = bodies.reduce((sum, request) =>
  sum + zlib.gzipSync(fs.readFileSync(fileOf(request)), { level: 9 }).length, 0);
fs.rmSync(work, { recursive: true, force: true });
const verdict = (met) => (met ? "MET" : "NOT MET");
console.log(`first visit: ${bodies.length} files, ${sent} bytes sent (at most ${budget.sent}: ` +
  `${verdict(sent <= budget.sent)}), ${gzip} bytes as gzip (at most ${budget.gzip}: ${verdict(gzip <= budget.gzip)})`);
const sizes = new Map();
for (const request of bodies) sizes.set(request.path, (sizes.get(request.path) || 0) + request.bytes);
console.log(`  ${[...sizes].map(([file, bytes]) => `${file} ${bytes}`).join(", ")}`);
