// The phone's installed themes. The program fills the list with AddNode, RemoveNode,
// RemoveAllNodes and select_all; the page reports check boxes, uninstall links and the context
// menu through window.external. Texts from the phone are put in as text, never as markup.

function ThemeList() {
    return document.getElementById("theme_list");
}

function AddNode(current, summary, sizeText, previewPath, id) {
    var item = document.createElement("li");
    item.className = "theme";
    item.id = String(id) + "li";

    var pick = document.createElement("input");
    pick.type = "checkbox";
    pick.className = "pick";
    pick.onclick = function () {
        window.external.OnExternalCheckboxClick(pick.checked ? 1 : 0, id);
    };
    item.appendChild(pick);

    var picture = document.createElement("img");
    picture.src = String(previewPath);
    picture.alt = "";
    item.appendChild(picture);

    var name = document.createElement("div");
    name.className = "summary";
    name.textContent = String(summary);
    name.title = String(summary);
    item.appendChild(name);

    var size = document.createElement("div");
    size.className = "size";
    size.textContent = String(sizeText);
    item.appendChild(size);

    if (Number(current) === 1) {
        var mark = document.createElement("span");
        mark.className = "current";
        mark.textContent = "当前";
        item.appendChild(mark);
    } else {
        var uninstall = document.createElement("a");
        uninstall.className = "uninstall";
        uninstall.textContent = "卸载";
        uninstall.onclick = function () {
            window.external.OnExternalUnistallTheme(id);
        };
        item.appendChild(uninstall);
    }
    item.oncontextmenu = function () {
        window.external.OnExternalTrackMenu();
        return false;
    };
    ThemeList().appendChild(item);
}

function RemoveNode(elementId) {
    var item = document.getElementById(String(elementId));
    if (item) {
        item.parentNode.removeChild(item);
    }
}

function RemoveAllNodes() {
    var list = ThemeList();
    while (list.firstChild) {
        list.removeChild(list.firstChild);
    }
}

function select_all(checked) {
    var boxes = ThemeList().getElementsByTagName("input");
    for (var i = 0; i < boxes.length; ++i) {
        boxes[i].checked = !!checked;
    }
}
