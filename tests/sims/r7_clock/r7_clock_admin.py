"""What r7_clock_sim.py's clock answers besides its clockings: its employees and jobs, its
settings, relay events, reset, demotion and firmware, as the scenario (described there) sets
them up."""
import json


class AdminRoutes:
    """The answers of a request handler of r7_clock_sim.py to the clock's other API calls."""

    def maintenance(self, key, body):
        clock = self.server.clock
        if key == ("DELETE", "/API/RelayEvents"):
            clock.relay_events = []
            size = clock.relay_page_size
            self.answer(200, headers=[] if size is None else [("X-Page-Size", str(size))])
        elif key == ("POST", "/API/RelayEvents"):
            try:
                events = json.loads(body)["RelayEvents"]
                if not isinstance(events, list) or any(not isinstance(e.get("EventID"), str) for e in events):
                    raise ValueError
            except (ValueError, KeyError, TypeError, AttributeError):
                self.answer(400)
                return
            clock.relay_events.extend(events)
            self.answer(200, {"Result": "OK"})
        elif key == ("POST", "/API/Reset"):
            try:
                json.loads(body)
            except ValueError:
                self.answer(400)
                return
            self.answer(200)
        elif key == ("POST", "/API/Demote"):
            try:
                demote = json.loads(body) == {"Method": "DemoteAll"}
            except ValueError:
                demote = False
            if not demote:
                self.answer(400)
                return
            self.answer(200)
        elif key == ("POST", "/API/Firmware"):
            reply = clock.firmware_reply
            self.answer(200, "<html>busy</html>" if reply.get("notJson") else reply)
        elif key == ("PUT", "/application.bin"):
            self.firmware_image(body)
        else:
            self.answer(404)

    def firmware_image(self, body):
        clock = self.server.clock
        if self.headers.get("Content-Type") == "application/octet-stream":
            clock.image = body
            self.answer(200)
        elif body.strip() == b"{}":
            if clock.image is None:
                self.answer(500, reason="No file found")
            else:
                clock.image = None
                self.answer(200)
        else:
            self.answer(400)

    def list_page(self, records, query):
        limit = int(query.get("Limit", ["50"])[0])
        page = int(query.get("Page", ["1"])[0])
        chosen = records[(page - 1) * limit:page * limit]
        if not chosen:
            self.answer(410, reason="End of Users to download")
            return
        member = "Employees" if "CardID" in chosen[0] else "Jobs"
        shown = [{k: v for k, v in r.items() if k in ("CardID", "FirstName", "LastName", "Message",
                                                       "JobID", "Name", "ActivityLevel", "TriggerNext")}
                 for r in chosen]
        self.answer(200, {member: shown})

    def profile(self, query):
        employee = self.server.clock.employees.get(query["CardID"][0])
        if employee is None:
            self.answer(410, reason="User missing")
            return
        reply = {k: v for k, v in employee.items() if k != "BioTemplates"}
        if query.get("blnBioTemplates", ["False"])[0] == "True":
            reply["BioTemplates"] = employee.get("BioTemplates", [])
        self.answer(200, reply)

    def upsert(self, path, body):
        clock = self.server.clock
        member, key, records = (("Employees", "CardID", clock.employees) if path == "/API/Employees"
                                else ("Jobs", "JobID", clock.jobs))
        try:
            posted = json.loads(body).get(member)
            if not isinstance(posted, list) or any(not isinstance(r.get(key), str) for r in posted):
                raise ValueError
        except (ValueError, AttributeError):
            self.answer(400)
            return
        for record in posted:
            records[record[key]] = record
        self.answer(200, {"Result": "OK"})

    def remove(self, records, key, missing):
        if key is None:
            self.answer(400)
        elif records.pop(key, None) is None:
            self.answer(410, reason=missing)
        else:
            self.answer(200)

    def remove_jobs(self, query):
        clock = self.server.clock
        if "JobID" in query:
            self.remove(clock.jobs, query["JobID"][0], "Job missing")
            return
        level = query.get("ActivityLevel", [None])[0]
        doomed = [k for k, j in clock.jobs.items() if level is None or str(j.get("ActivityLevel")) == level]
        for k in doomed:
            del clock.jobs[k]
        self.answer(200)

    def setting(self, body):
        try:
            json.loads(body)
        except ValueError:
            self.answer(400)
            return
        self.answer(200, {"Result": "OK"}, "OK")
