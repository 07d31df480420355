// See bench/web_fps.sh.
import { serve, launch, openGame, game, sleep, poll } from '../tests/web/harness.mjs';

const seconds = Number(process.argv[2] || 5);
const server = await serve(process.env.LS_WEB_DIR || undefined); // another build to compare with
const browser = await launch();
try {
  const { page } = await openGame(browser, server.url);
  const rate = async (what) => {
    await sleep(1000); // past the room's first frames
    const d0 = await game.drawn(page);
    const t0 = Date.now();
    await sleep(seconds * 1000);
    const d1 = await game.drawn(page);
    const t1 = Date.now();
    console.log(`${what}: ${(((d1 - d0) * 1000) / (t1 - t0)).toFixed(1)} frames a second`);
  };
  const reach = (scene) => poll(async () => (await game.scene(page)) === scene, 30000, scene);
  await sleep(3000); // the menu's play control comes after 3 s
  await rate('menu');
  await game.command(page, 'tap playButton');
  await reach('outdoorScene');
  await rate('school front');
  await game.command(page, 'tap doorway');
  await sleep(1500);
  await game.command(page, 'tap enterButton');
  await reach('SchoolCorridorScene');
  await rate('corridor');
} finally {
  await browser.close();
  server.stop();
}
