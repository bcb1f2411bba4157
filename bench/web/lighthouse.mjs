// Lighthouse's accessibility and best-practices scores for the page served by
// scripts/serve-web, in Debian's headless Chromium, and Chromium's own installability check.
// Usage: node lighthouse.mjs WEB_DIR SERVE_WEB
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import lighthouse from "lighthouse";
import puppeteer from "puppeteer-core";

const [webDir, serveWeb] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "zorabel-lighthouse-"));
const server = spawn(serveWeb, [webDir, "0"], { stdio: ["ignore", "pipe", "ignore"] });
const url = await new Promise((resolve) =>
  readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").at(-1))));
const port = 9300 + (process.pid % 500);
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true, userDataDir: path.join(work, "profile"),
  args: [`--remote-debugging-port=${port}`, "--disable-gpu", "--no-first-run",
    ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
try {
  const result = await lighthouse(url, { port, output: "json", logLevel: "error",
    onlyCategories: ["accessibility", "best-practices"] });
  const score = (name) => Math.round(result.lhr.categories[name].score * 100);
  const failed = Object.values(result.lhr.audits)
    .filter((audit) => audit.score !== null && audit.score < 1 && audit.scoreDisplayMode === "binary")
    .map((audit) => audit.id);
  const tab = await browser.newPage();
  await tab.goto(url);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  const { installabilityErrors } = await (await tab.createCDPSession()).send("Page.getInstallabilityErrors");
  const scores = [score("accessibility"), score("best-practices")];
  const met = scores.every((value) => value >= 95) && installabilityErrors.length === 0;
  console.log(`lighthouse: accessibility ${scores[0]}, best practices ${scores[1]}` +
    (failed.length ? ` (failed: ${failed.join(", ")})` : "") +
    `; installability errors: ${installabilityErrors.length ? JSON.stringify(installabilityErrors) : "none"}` +
    ` (at least 95 each and none: ${met ? "MET" : "NOT MET"})`);
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
