// Reads a VF-series clock's attendance records with node-zklib, an outside client, and
// prints them as one JSON array of {user, time}. Usage: node zk_read_attendance.js <ip> <port>
const ZKLib = require('node-zklib');

(async () => {
  const [ip, port] = process.argv.slice(2);
  const clock = new ZKLib(ip, Number(port), 10000, 4000);
  try {
    await clock.createSocket();
    const logs = await clock.getAttendances();
    const records = logs.data.map((r) => ({ user: r.deviceUserId, time: r.recordTime }));
    await clock.disconnect();
    process.stdout.write(JSON.stringify(records) + '\n');
  } catch (error) {
    process.stderr.write(String(error && error.message ? error.message : JSON.stringify(error)) + '\n');
    process.exit(1);
  }
})();
