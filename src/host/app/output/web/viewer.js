// The page's viewer: the embedded GLB played through three.js's animation mixer, one clip per
// variation, at the state the slider or the address (#t=0.5, &v=NAME, &lines=0, &fit=1) says.
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('explosion-data').textContent);
  var canvas = document.getElementById('canvas');
  var view = document.getElementById('view');
  var slider = document.getElementById('state');
  var percent = document.getElementById('percent');
  var playButton = document.getElementById('play');
  var variationList = document.getElementById('variation');
  var linesBox = document.getElementById('lines');
  var partList = document.getElementById('parts');
  var tip = document.getElementById('tip');

  var renderer = new THREE.WebGLRenderer({canvas: canvas, antialias: true, preserveDrawingBuffer: true});
  if ('outputEncoding' in renderer && THREE.sRGBEncoding !== undefined)
    renderer.outputEncoding = THREE.sRGBEncoding;
  else
    renderer.gammaOutput = true;
  renderer.gammaFactor = 2.2;
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  var scene = new THREE.Scene();
  scene.background = new THREE.Color(0xffffff);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x8a8f96, 0.55));

  // The host's camera: parallel (height is what is seen) or perspective (height seen at the target).
  var c = data.camera;
  var camera;
  if (c.perspective) {
    var distance = new THREE.Vector3().fromArray(c.eye).distanceTo(new THREE.Vector3().fromArray(c.target));
    camera = new THREE.PerspectiveCamera(2 * Math.atan(c.height / 2 / distance) * 180 / Math.PI, 1, c.near, c.far);
  } else {
    camera = new THREE.OrthographicCamera(-c.height / 2, c.height / 2, c.height / 2, -c.height / 2, -c.far, c.far);
  }
  camera.up.fromArray(c.up);
  camera.position.fromArray(c.eye);
  var headlight = new THREE.DirectionalLight(0xffffff, 0.65);
  headlight.position.set(-0.3, 0.5, 1);
  camera.add(headlight);
  scene.add(camera);
  var controls = new THREE.OrbitControls(camera, canvas);
  controls.target.fromArray(c.target);
  controls.update();

  var mixer = null, actions = [], current = 0, fraction = 0, playing = false, last = 0;
  var bodies = {}; // glTF node index -> object
  var lines = new THREE.Group();
  scene.add(lines);
  var chosen = null;

  function resize() {
    var w = Math.max(1, view.clientWidth), h = Math.max(1, view.clientHeight);
    renderer.setSize(w, h, false);
    if (camera.isOrthographicCamera) {
      var halfH = (camera.top - camera.bottom) / 2, halfW = halfH * w / h;
      camera.left = -halfW;
      camera.right = halfW;
    } else {
      camera.aspect = w / h;
    }
    camera.updateProjectionMatrix();
  }

  function render() { renderer.render(scene, camera); }

  // The dashed line of each moved body from where it sits to where it is shown, along its route.
  function updateLines() {
    while (lines.children.length) {
      var old = lines.children.pop();
      old.geometry.dispose();
    }
    lines.visible = linesBox.checked;
    var p = fraction * 100;
    (data.lines[current] || []).forEach(function (route) {
      var k = route.keys, points = [];
      for (var i = 0; i < k.length && k[i][0] <= p; ++i)
        points.push(new THREE.Vector3(k[i][1], k[i][2], k[i][3]));
      if (i < k.length && i > 0) {
        var a = k[i - 1], b = k[i], s = (p - a[0]) / (b[0] - a[0]);
        points.push(new THREE.Vector3(a[1] + s * (b[1] - a[1]), a[2] + s * (b[2] - a[2]), a[3] + s * (b[3] - a[3])));
      }
      if (points.length < 2 || points[0].distanceTo(points[points.length - 1]) < data.lineThreshold)
        return;
      var line = new THREE.Line(new THREE.BufferGeometry().setFromPoints(points), lineMaterial);
      line.computeLineDistances();
      lines.add(line);
    });
  }
  var lineMaterial = new THREE.LineDashedMaterial({color: 0x101010, dashSize: data.lineThreshold * 1.5,
                                                   gapSize: data.lineThreshold, depthTest: false});

  function show(f) {
    fraction = Math.min(1, Math.max(0, f));
    slider.value = Math.round(fraction * 1000);
    percent.textContent = (Math.round(fraction * 1000) / 10) + ' %';
    if (mixer && actions[current]) {
      actions[current].time = fraction * actions[current].getClip().duration;
      mixer.update(0);
    }
    updateLines();
    render();
  }

  function chooseVariation(v) {
    if (v < 0 || v >= actions.length)
      return;
    actions.forEach(function (a, i) {
      if (i !== v)
        a.stop();
    });
    current = v;
    variationList.value = String(v);
    actions[v].play();
    actions[v].paused = true;
    show(fraction);
  }

  function fit() {
    var box = new THREE.Box3().setFromObject(model);
    if (box.isEmpty())
      return;
    var centre = box.getCenter(new THREE.Vector3()), size = box.getSize(new THREE.Vector3()).length();
    var direction = camera.position.clone().sub(controls.target).normalize();
    controls.target.copy(centre);
    if (camera.isOrthographicCamera) {
      camera.position.copy(centre).addScaledVector(direction, size * 2);
      camera.zoom = (camera.top - camera.bottom) / (size * 1.1);
      camera.updateProjectionMatrix();
    } else {
      camera.position.copy(centre).addScaledVector(direction, size * 0.55 / Math.tan(camera.fov * Math.PI / 360));
    }
    controls.update();
    render();
  }

  function highlight(part) {
    chosen = chosen === part ? null : part;
    Array.prototype.forEach.call(partList.children, function (li, i) {
      li.classList.toggle('chosen', data.parts[i] === chosen);
    });
    data.parts.forEach(function (p) {
      p.nodes.forEach(function (n) {
        if (bodies[n])
          bodies[n].traverse(function (o) {
            if (o.isMesh)
              o.material.emissive.setHex(p === chosen ? 0x995500 : 0x000000);
          });
      });
    });
    render();
  }

  // The state the address asks for: #t=0.5 is 50 %, v=NAME a variation.
  function fromAddress() {
    var asked = {};
    location.hash.replace(/^#/, '').split('&').forEach(function (kv) {
      var i = kv.indexOf('=');
      if (i > 0)
        asked[decodeURIComponent(kv.slice(0, i))] = decodeURIComponent(kv.slice(i + 1));
    });
    if (asked.lines !== undefined) {
      linesBox.checked = asked.lines !== '0';
      lines.visible = linesBox.checked;
    }
    if (asked.v !== undefined) {
      var v = data.variations.indexOf(asked.v);
      if (v >= 0)
        chooseVariation(v);
    }
    var held = asked.t !== undefined && isFinite(parseFloat(asked.t));
    if (held) {
      setPlaying(false);
      show(parseFloat(asked.t));
    }
    if (asked.fit === '1')
      fit();
    return held;
  }

  function setPlaying(on) {
    playing = on;
    playButton.innerHTML = on ? '&#10074;&#10074;' : '&#9654;';
    if (on) {
      last = performance.now();
      requestAnimationFrame(step);
    }
  }

  function step(now) {
    if (!playing)
      return;
    var next = fraction + (now - last) / 1000 / data.secondsPerRun;
    last = now;
    show(next > 1 ? 0 : next);
    requestAnimationFrame(step);
  }

  var model = null;
  var bytes = Uint8Array.from(atob(document.getElementById('explosion-model').textContent.trim()),
                              function (ch) { return ch.charCodeAt(0); });
  new THREE.GLTFLoader().parse(bytes.buffer, '', function (gltf) {
    model = gltf.scene;
    scene.add(model);
    model.traverse(function (o) {
      if (o.isMesh)
        o.material = o.material.clone(); // each body lights up on its own
    });
    var nodes = [];
    data.parts.forEach(function (p) { nodes = nodes.concat(p.nodes); });
    Promise.all(nodes.map(function (n) { return gltf.parser.getDependency('node', n); })).then(function (objects) {
      objects.forEach(function (o, i) {
        bodies[nodes[i]] = o;
        o.userData.part = null;
      });
      data.parts.forEach(function (p) {
        p.nodes.forEach(function (n) {
          if (bodies[n])
            bodies[n].traverse(function (o) { o.userData.part = p; });
        });
      });
      mixer = new THREE.AnimationMixer(model);
      actions = data.variations.map(function (name) {
        var clip = THREE.AnimationClip.findByName(gltf.animations, name) || new THREE.AnimationClip(name, 0, []);
        var action = mixer.clipAction(clip);
        action.setLoop(THREE.LoopOnce, 1);
        action.clampWhenFinished = true;
        return action;
      });
      data.variations.forEach(function (name, i) {
        var o = document.createElement('option');
        o.value = String(i);
        o.textContent = name;
        variationList.appendChild(o);
      });
      data.parts.forEach(function (p) {
        var li = document.createElement('li');
        li.title = p.name + (p.assembly ? ' (' + p.assembly + ')' : '');
        li.innerHTML = '<span class="item"></span><span class="name"></span><span class="qty"></span>';
        li.children[0].textContent = p.item;
        li.children[1].textContent = p.name;
        li.children[2].textContent = '\u00d7' + p.quantity;
        li.addEventListener('click', function () { highlight(p); });
        partList.appendChild(li);
      });
      resize();
      chooseVariation(Math.min(data.current, actions.length - 1));
      if (!fromAddress()) {
        show(Math.max(0, data.start));
        setPlaying(data.start < 0);
      }
      document.documentElement.setAttribute('data-ready', '1');
    });
  }, function (error) { console.error('the model does not load: ' + error); });

  window.addEventListener('resize', function () { resize(); render(); });
  window.addEventListener('hashchange', fromAddress);
  controls.addEventListener('change', render);
  slider.addEventListener('input', function () {
    setPlaying(false);
    show(slider.value / 1000);
  });
  playButton.addEventListener('click', function () { setPlaying(!playing); });
  variationList.addEventListener('change', function () { chooseVariation(parseInt(variationList.value, 10)); });
  linesBox.addEventListener('change', function () { lines.visible = linesBox.checked; render(); });
  document.getElementById('fit').addEventListener('click', fit);

  // Hovering a body shows its part's name.
  var raycaster = new THREE.Raycaster(), pointer = new THREE.Vector2();
  canvas.addEventListener('mousemove', function (e) {
    if (!model)
      return;
    var r = canvas.getBoundingClientRect();
    pointer.set((e.clientX - r.left) / r.width * 2 - 1, -(e.clientY - r.top) / r.height * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    var hit = raycaster.intersectObject(model, true)[0];
    var part = hit && hit.object.userData.part;
    tip.style.display = part ? 'block' : 'none';
    if (part) {
      tip.textContent = part.item + '  ' + part.name;
      tip.style.left = (e.clientX - r.left + 12) + 'px';
      tip.style.top = (e.clientY - r.top + 12) + 'px';
    }
  });
  canvas.addEventListener('mouseleave', function () { tip.style.display = 'none'; });
  canvas.addEventListener('click', function () {
    if (tip.style.display === 'block') {
      var hit = raycaster.intersectObject(model, true)[0];
      if (hit && hit.object.userData.part)
        highlight(hit.object.userData.part);
    }
  });
})();
