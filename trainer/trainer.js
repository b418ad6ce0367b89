// The trainer's dashboard: signs in with the trainer token, then shows the class and keeps it
// up to date every 2 seconds. Everything a trainee typed is put in as text (textContent),
// never as markup.
"use strict";

(() => {
  const POLL_MS = 2000;
  let csrf = "";
  let timer = 0;
  let shown = null; // {trainee, scenario} of the detail panel

  const $ = (id) => document.getElementById(id);

  function el(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (className) e.className = className;
    return e;
  }

  function status(text) {
    $("status").textContent = text;
  }

  async function call(method, path, body, headers) {
    const init = { method, credentials: "same-origin", headers: Object.assign({}, headers || {}) };
    if (method !== "GET") init.headers["X-CSRF-Token"] = csrf;
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
    const res = await fetch(path, init);
    let data = {};
    try {
      data = await res.json();
    } catch (e) {
      data = {};
    }
    if (!res.ok) {
      const err = new Error((data.error && data.error.text) || res.status + " " + res.statusText);
      err.status = res.status;
      throw err;
    }
    return data;
  }

  function showSignedIn(on) {
    $("signin").hidden = on;
    $("class").hidden = !on;
    $("signout").hidden = !on;
    if (!on) $("detail").hidden = true;
  }

  function stateClass(state) {
    return "state " + String(state).replace(/ /g, "-");
  }

  function fmtTime(iso) {
    if (!iso) return "";
    const d = new Date(iso);
    return isNaN(d) ? iso : d.toLocaleTimeString();
  }

  function renderClass(data) {
    const body = $("trainees").tBodies[0];
    const rows = [];
    for (const r of data.rows) {
      const tr = document.createElement("tr");
      tr.dataset.trainee = r.trainee;
      tr.dataset.scenario = r.scenario;
      tr.dataset.state = r.state;
      tr.tabIndex = 0;
      tr.append(el("td", r.trainee, "trainee"), el("td", r.scenario || "-", "scenario"), el("td", r.exercise, "exercise"));
      tr.append(el("td", r.checks ? r.passed + " of " + r.checks : "-", "checks"));
      const st = el("td", null, "state-cell");
      st.append(el("span", r.state, stateClass(r.state)));
      tr.append(st, el("td", r.entries, "entries"), el("td", fmtTime(r.last), "last"));
      const open = el("td", null, "open");
      for (const c of r.open) {
        if (c.state === "pending") continue;
        open.append(el("div", c.label + ": " + c.state + (c.reason ? " (" + c.reason + ")" : "")));
      }
      tr.append(open);
      if (r.scenario) {
        tr.addEventListener("click", () => openDetail(r.trainee, r.scenario));
        tr.addEventListener("keydown", (ev) => {
          if (ev.key === "Enter") openDetail(r.trainee, r.scenario);
        });
      }
      rows.push(tr);
    }
    body.replaceChildren(...rows);
    $("updated").textContent = "Updated " + fmtTime(data.now);
  }

  async function refresh() {
    try {
      renderClass(await call("GET", "api/class"));
      if (shown) await loadDetail();
      status("");
    } catch (e) {
      if (e.status === 401) {
        stop();
        showSignedIn(false);
        status("Signed out");
      } else {
        status("Cannot reach the server: " + e.message);
      }
    }
  }

  function start() {
    stop();
    refresh();
    timer = window.setInterval(refresh, POLL_MS);
  }

  function stop() {
    if (timer) window.clearInterval(timer);
    timer = 0;
  }

  async function openDetail(trainee, scenario) {
    shown = { trainee, scenario };
    await loadDetail();
    $("detail").hidden = false;
  }

  async function loadDetail() {
    const q = "trainee=" + encodeURIComponent(shown.trainee) + "&scenario=" + encodeURIComponent(shown.scenario);
    let d;
    try {
      d = await call("GET", "api/trainee?" + q);
    } catch (e) {
      if (e.status === 404) {
        $("detail").hidden = true;
        shown = null;
        return;
      }
      throw e;
    }
    $("detail-title").textContent = d.trainee + " on " + d.scenario + (d.exercise ? ": " + d.exercise : "");
    const results = d.results.map((r) => {
      const li = el("li");
      li.append(el("span", r.state, stateClass(r.state)), document.createTextNode(" " + r.label));
      if (r.reason) li.append(document.createTextNode(" (" + r.reason + ")"));
      return li;
    });
    $("results").replaceChildren(...results);
    const items = d.activity.map((a) => {
      const li = el("li");
      li.append(el("span", a.text, "sent"), el("span", fmtTime(a.time) + (a.kind === "xml" ? " XML" : ""), "when"));
      li.append(el("pre", a.answer, "answer"));
      return li;
    });
    $("activity").replaceChildren(...items);
    $("booking").textContent = d.booking.join("\n");
  }

  async function reset(body, question) {
    if (!window.confirm(question)) return;
    try {
      const r = await call("POST", "api/reset", body);
      status(r.reset + " booking(s) reset");
      await refresh();
    } catch (e) {
      status("Not reset: " + e.message);
    }
  }

  document.addEventListener("DOMContentLoaded", async () => {
    $("signin-form").addEventListener("submit", async (ev) => {
      ev.preventDefault();
      $("signin-error").textContent = "";
      const token = $("token").value.trim();
      try {
        const r = await call("POST", "api/signin", undefined, { Authorization: "Bearer " + token });
        csrf = r.csrf;
        $("token").value = "";
        showSignedIn(true);
        start();
      } catch (e) {
        $("signin-error").textContent =
          e.status === 403 ? "Only the trainer's token opens the dashboard." : "Not signed in: " + e.message;
      }
    });
    $("signout").addEventListener("click", async () => {
      try {
        await call("POST", "api/signout");
      } catch (e) {
        // Signed out either way.
      }
      csrf = "";
      shown = null;
      stop();
      showSignedIn(false);
    });
    $("reset-class").addEventListener("click", () =>
      reset({}, "Reset every trainee's booking, activity and results?"),
    );
    $("reset-trainee").addEventListener("click", () => {
      if (!shown) return;
      reset(
        { trainee: shown.trainee, scenario: shown.scenario },
        "Reset " + shown.trainee + "'s booking, activity and results on " + shown.scenario + "?",
      );
    });
    $("close-detail").addEventListener("click", () => {
      shown = null;
      $("detail").hidden = true;
    });
    try {
      csrf = (await call("GET", "api/me")).csrf;
      showSignedIn(true);
      start();
    } catch (e) {
      showSignedIn(false);
    }
  });
})();
