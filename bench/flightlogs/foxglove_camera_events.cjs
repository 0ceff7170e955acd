// The reader a PX4 user would pick in JavaScript, @foxglove/ulog, taking the
// camera_capture rows out of a ULog as its README shows: every data message
// read, the camera's kept. Prints the rows found and the seconds it took.
const { MessageType, ULog } = require("@foxglove/ulog");
const { FileReader } = require("@foxglove/ulog/node");

async function main() {
  const start = process.hrtime.bigint();
  const ulog = new ULog(new FileReader(process.argv[2]));
  await ulog.open();
  let events = 0;
  for await (const msg of ulog.readMessages()) {
    if (msg.type === MessageType.Data &&
        ulog.subscriptions.get(msg.msgId)?.name === "camera_capture") {
      events += 1;
    }
  }
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`${events} ${seconds}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
