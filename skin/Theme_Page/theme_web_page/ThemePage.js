// The store's themes. The program hands the list over with ShowStoreThemes (a JSON text of
// {id, name, icon, size} records; the pictures are fetched by the program and served as its
// own files); "下载" asks the program to install that theme, and the bar's button installs
// theme files of the PC. The phone's model comes in the address after "#model=".

function ShowModel() {
    var at = location.hash.indexOf("model=");
    if (at >= 0) {
        document.getElementById("model").textContent = decodeURIComponent(location.hash.substring(at + 6));
    }
}

function ShowStoreThemes(jsonText) {
    var list = document.getElementById("store_themes");
    var state = document.getElementById("state");
    while (list.firstChild) {
        list.removeChild(list.firstChild);
    }
    var themes = [];
    try {
        themes = JSON.parse(String(jsonText));
    } catch (e) {
        themes = [];
    }
    state.textContent = themes.length ? "" : "暂时没有可下载的主题";
    state.style.display = themes.length ? "none" : "block";
    for (var i = 0; i < themes.length; ++i) {
        AddStoreTheme(themes[i]);
    }
}

function AddStoreTheme(theme) {
    var id = Number(theme.id);
    var item = document.createElement("li");
    item.className = "store_theme";
    var picture = document.createElement("img");
    var icon = String(theme.icon || "");
    if (icon.indexOf("app://storethemes/") === 0) {
        picture.src = icon;
    }
    picture.alt = "";
    item.appendChild(picture);
    var name = document.createElement("div");
    name.className = "name";
    name.textContent = String(theme.name || "");
    name.title = name.textContent;
    item.appendChild(name);
    var size = document.createElement("div");
    size.className = "size";
    size.textContent = String(theme.size || "");
    item.appendChild(size);
    var install = document.createElement("button");
    install.textContent = "下载";
    install.onclick = function () {
        window.external.InstallNetworkTheme(id);
    };
    item.appendChild(install);
    document.getElementById("store_themes").appendChild(item);
}

window.addEventListener("DOMContentLoaded", ShowModel);
