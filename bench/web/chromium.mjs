// Debian's chromium for the web benchmarks: headless, a profile of the caller's, nothing of
// its own on the network that could weigh on what is measured.
import puppeteer from "puppeteer-core";

export function launchChromium(userDataDir) {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium", headless: true, userDataDir,
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
  });
}
